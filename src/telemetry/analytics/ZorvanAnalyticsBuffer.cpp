/*
 * Keeps one entry per event name in memory and mirrors each in its own storage row. The
 * constructor fills it from storage; after that a change updates the maps and the byte count under
 * mutex_, collects the row writes it causes, and carries them out once mutex_ is released.
 * writeMutex_ is held across both steps, so rows are written in the order the memory changed. The
 * name map, the sequence map and the byte total describe the same set of entries and have to
 * change together.
 */
#include "telemetry/analytics/ZorvanAnalyticsBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "platform/runtime/Clock.h"
#include "telemetry/analytics/PropertyListValues.h"

namespace zorvan {

namespace {

constexpr const char* kPropertiesKey = "properties";
constexpr const char* kTrackedAtKey = "tracked_at";
constexpr const char* kOnlyKey = "only";

// The size counted against kMaxBytes: the name plus the compact JSON, so "level_up" with
// {"level":3} counts 8 + 11 = 19. The replace handler keeps a string with invalid UTF-8 from
// throwing here.
std::size_t entryBytes(const std::string& name, const Value& properties) {
  return name.size() + properties.dump(-1, ' ', false, Value::error_handler_t::replace).size();
}

}  // namespace

ZorvanAnalyticsBuffer::ZorvanAnalyticsBuffer(std::shared_ptr<ZorvanStorageDataProtocol> storageData)
    : storageData_(std::move(storageData)) {
  // With null storage the buffer works in memory alone; write() returns early in the same case.
  if (storageData_) load();
}

// Leaves out what is not set; load() reads a missing time as unknown and a missing sink as every
// sink.
Value ZorvanAnalyticsBuffer::rowOf(const Entry& entry) {
  Value row{{kPropertiesKey, entry.properties}};
  if (entry.trackedAt) row[kTrackedAtKey] = *entry.trackedAt;
  if (entry.only) row[kOnlyKey] = *entry.only;
  return row;
}

void ZorvanAnalyticsBuffer::load() {
  struct Loaded {
    std::string name;
    Value properties;
    std::optional<double> trackedAt;
    std::optional<std::string> only;
    bool moved = false;  // from the earlier whole-buffer form: gets a row of its own
  };
  // Runs in the constructor: nobody else can reach the buffer yet.
  std::vector<Loaded> loaded;
  std::vector<RowWrite> writes;
  std::set<std::string> names;
  const std::string prefix = kEntryKeyPrefix;
  std::size_t unreadable = 0;
  for (auto& [key, row] : storageData_->loadDictionaries(prefix)) {
    // The event name is what follows the prefix: "analytics_buffer/login" gives "login".
    std::string name = key.substr(prefix.size());
    auto properties = row.find(kPropertiesKey);
    auto time = row.find(kTrackedAtKey);
    auto only = row.find(kOnlyKey);
    // A missing time or sink is fine, but one of the wrong type condemns the whole row. Its
    // removal is queued so that the next start does not meet it again.
    if (properties == row.end() || !properties->is_object() || (time != row.end() && !time->is_number()) ||
        (only != row.end() && !only->is_string())) {
      ++unreadable;
      writes.push_back({std::move(name), std::nullopt});
      continue;
    }
    std::optional<double> trackedAt;
    // A time that is not finite counts as unknown; a NaN would break the ordering the sort below
    // relies on.
    if (time != row.end() && std::isfinite(time->get<double>())) trackedAt = time->get<double>();
    // Has to come before the next statement, which moves the name away.
    names.insert(name);
    loaded.push_back({std::move(name), propertyListForm(*properties), trackedAt,
                      only != row.end() ? std::optional(only->get<std::string>()) : std::nullopt});
  }
  const auto earlier = storageData_->loadDictionary(kStorageKey);
  if (earlier) {
    for (const auto& [name, properties] : earlier->items()) {
      // A row is newer than the whole-buffer form it was moved from.
      if (properties.is_object() && !names.count(name)) {
        loaded.push_back({name, propertyListForm(properties), std::nullopt, std::nullopt, true});
      }
    }
  }
  // The longest waiting first; entries of unknown time before every other.
  std::stable_sort(loaded.begin(), loaded.end(), [](const Loaded& a, const Loaded& b) {
    // Times of none, 50 and 20 end up as none, 20, 50; equal ones keep the order they were read
    // in.
    constexpr double unknown = -std::numeric_limits<double>::infinity();
    return a.trackedAt.value_or(unknown) < b.trackedAt.value_or(unknown);
  });

  std::vector<std::string> dropped;
  {
    std::lock_guard lock(mutex_);
    for (auto& item : loaded) {
      // Sequences are given out in sorted order, so the entry that waited longest gets the
      // smallest and is the first to go when a bound is exceeded.
      Entry entry{std::move(item.properties), item.trackedAt, std::move(item.only), 0, nextSequence_++};
      entry.bytes = entryBytes(item.name, entry.properties);
      bytes_ += entry.bytes;
      order_[entry.sequence] = item.name;
      // The row is built before the entry is moved into the map.
      if (item.moved) writes.push_back({item.name, rowOf(entry)});
      entries_[item.name] = std::move(entry);
    }
    keepWithinBoundsLocked(writes, dropped);
  }
  if (unreadable > 0) {
    logger_->verboseError("analytics buffer: " + std::to_string(unreadable) + " unreadable stored entries were removed",
                          std::nullopt);
  }
  for (const auto& name : dropped) {
    logger_->verboseError("analytics buffer is full: dropped the oldest event " + name, std::nullopt);
  }
  write(writes);
  // Removed only after the rows are written: if the process stops in between, the next load finds
  // both forms and prefers the rows.
  if (earlier) storageData_->removeObject(kStorageKey);
}

void ZorvanAnalyticsBuffer::addValue(const std::optional<Value>& properties, const std::string& eventName) {
  if (!properties) return;
  addEvent(eventName, *properties, platform::clock()->secondsSince1970());
}

void ZorvanAnalyticsBuffer::addEvent(const std::string& eventName, const Value& properties,
                                     std::optional<double> trackedAt) {
  add(eventName, properties, trackedAt, std::nullopt);
}

void ZorvanAnalyticsBuffer::addUnsentEvent(const std::string& eventName, const Value& properties,
                                           std::optional<double> trackedAt, const std::string& sink) {
  add(eventName, properties, trackedAt, sink);
}

void ZorvanAnalyticsBuffer::add(const std::string& eventName, const Value& properties, std::optional<double> trackedAt,
                                const std::optional<std::string>& only) {
  if (!properties.is_object()) return;
  // Converted the same way as loaded entries, so the equality test below compares like with like.
  Value kept = propertyListForm(properties);
  const std::size_t bytes = entryBytes(eventName, kept);
  // An event over the bound by itself would push out every other entry and then be dropped too, so
  // it is refused first.
  if (bytes > kMaxBytes) {
    logger_->verboseError("analytics buffer: the event " + eventName + " is too large to keep", std::nullopt);
    return;
  }
  std::vector<std::string> dropped;
  {
    std::lock_guard serial(writeMutex_);
    std::vector<RowWrite> writes;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(eventName);
      if (it != entries_.end()) {
        // An identical event writes no row and keeps its place in the queue.
        if (it->second.trackedAt == trackedAt && it->second.properties == kept && it->second.only == only) return;
        // One handed back by a sink, older than the entry of its name: that sink gets the newer.
        if (only && it->second.trackedAt && (!trackedAt || *trackedAt <= *it->second.trackedAt) &&
            (!it->second.only || it->second.only == only)) {
          // With an entry tracked at 120 that waits for every sink, a copy handed back from 100 or
          // from an unknown time stops here; one from 130 replaces it.
          return;
        }
        // The old sequence and size go first, or the name would stand in the order twice and its
        // bytes be counted twice.
        order_.erase(it->second.sequence);
        bytes_ -= it->second.bytes;
      }
      Entry& entry = entries_[eventName];
      // The fresh sequence puts a replaced name at the back of the queue, whatever its tracked
      // time.
      entry = Entry{std::move(kept), trackedAt, only, bytes, nextSequence_++};
      order_[entry.sequence] = eventName;
      bytes_ += bytes;
      writes.push_back({eventName, rowOf(entry)});
      // The new entry has the highest sequence and fits on its own, so only older ones can be
      // dropped here.
      keepWithinBoundsLocked(writes, dropped);
    }
    write(writes);
  }
  for (const auto& name : dropped) {
    logger_->verboseError("analytics buffer is full: dropped the oldest event " + name, std::nullopt);
  }
}

// The caller holds mutex_. With 250000 bytes waiting, a new event of 20000 makes 270000, over the
// 262144 allowed, so entries go from the oldest until the total fits.
void ZorvanAnalyticsBuffer::keepWithinBoundsLocked(std::vector<RowWrite>& writes, std::vector<std::string>& dropped) {
  while (!order_.empty() && (order_.size() > kMaxEvents || bytes_ > kMaxBytes)) {
    // A copy, because the next line destroys the string it comes from.
    const std::string name = order_.begin()->second;
    order_.erase(order_.begin());
    bytes_ -= entries_[name].bytes;
    entries_.erase(name);
    writes.push_back({name, std::nullopt});
    dropped.push_back(name);
  }
}

// Works in list order, so when a name is first saved and then dropped in one batch, the removal
// comes last and wins.
void ZorvanAnalyticsBuffer::write(const std::vector<RowWrite>& writes) {
  if (!storageData_) return;
  for (const auto& write : writes) {
    const std::string key = kEntryKeyPrefix + write.name;
    if (write.row) {
      storageData_->saveDictionary(*write.row, key);
    } else {
      storageData_->removeObject(key);
    }
  }
}

void ZorvanAnalyticsBuffer::clear() {
  std::lock_guard serial(writeMutex_);
  std::vector<RowWrite> writes;
  {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return;
    for (const auto& [name, entry] : entries_) writes.push_back({name, std::nullopt});
    entries_.clear();
    order_.clear();
    bytes_ = 0;
  }
  write(writes);
}

// An empty buffer gives an empty object, not none; times and sinks are left out.
std::optional<Value> ZorvanAnalyticsBuffer::getValues() {
  Value values = Value::object();
  std::lock_guard lock(mutex_);
  for (const auto& [name, entry] : entries_) values[name] = entry.properties;
  return values;
}

std::vector<BufferedEvent> ZorvanAnalyticsBuffer::bufferedEvents() {
  std::vector<BufferedEvent> out;
  std::lock_guard lock(mutex_);
  out.reserve(order_.size());
  // Sequences ascend in this map, which yields the longest waiting first.
  for (const auto& [sequence, name] : order_) {
    const Entry& entry = entries_.at(name);
    out.push_back({name, entry.properties, entry.trackedAt, entry.only});
  }
  return out;
}

}  // namespace zorvan
