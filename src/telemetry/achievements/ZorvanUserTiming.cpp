#include "telemetry/achievements/ZorvanUserTiming.h"

#include <cmath>
#include <string>

#include "core/json/JsonFields.h"
#include "platform/runtime/Clock.h"

namespace zorvan {
namespace {

// More than six days of ten-second sessions, each its own run, is not ours to walk.
constexpr std::size_t kMaxStoredSessions = 100'000;
constexpr std::int64_t kMaxStoredPages = 16'384;

std::int64_t nowMilliseconds() {
  return static_cast<std::int64_t>(std::floor(platform::clock()->secondsSince1970() * 1000.0));
}

std::string pageKey(std::int64_t page) { return ZorvanUserTiming::kSessionPage + std::to_string(page); }

}  // namespace

ZorvanUserTiming::ZorvanUserTiming(std::int64_t userTime, std::shared_ptr<ZorvanStorageDataProtocol> storageData)
    : userTime_(userTime), storageData_(std::move(storageData)) {}

void ZorvanUserTiming::start() {
  std::lock_guard lock(mutex_);
  if (started_) return;
  started_ = true;
  startTime_ = nowMilliseconds();
}

void ZorvanUserTiming::stop() {
  std::lock_guard lock(mutex_);
  if (!started_) return;
  const std::int64_t now = nowMilliseconds();
  userTime_ += (now - startTime_) / 1000;
  started_ = false;
  if (startTime_ != now) {
    runs_.append(ZorvanTimeSession(startTime_ / 1000, now / 1000));
    markChanged(runs_.runs().back().sequence);
  }
  saveLocked();
}

void ZorvanUserTiming::save() {
  std::lock_guard lock(mutex_);
  saveLocked();
}

// The total first, then the changed pages, then the index: a process ended between two writes
// loses at most the last session, and an index never names a page before its runs are written.
void ZorvanUserTiming::saveLocked() {
  if (!storageData_) return;
  storageData_->saveInt64(userTime_, kUserTime);
  const auto& runs = runs_.runs();
  for (const auto page : dirtyPages_) {
    Value stored = Value::array();
    for (const auto& run : runs) {
      if (run.sequence / kRunsPerPage == page) stored.push_back(run.encode());
    }
    if (stored.empty()) {
      storageData_->removeObject(pageKey(page));
    } else {
      storageData_->saveArray(stored, pageKey(page));
    }
  }
  dirtyPages_.clear();
  const std::int64_t first = runs.empty() ? runs_.nextSequence() / kRunsPerPage : runs.front().sequence / kRunsPerPage;
  Value index = {{"first_page", first}, {"next_run", runs_.nextSequence()}};
  if (index != storedIndex_) {
    storageData_->saveDictionary(index, kSessionPages);
    storedIndex_ = std::move(index);
  }
}

void ZorvanUserTiming::load() {
  std::lock_guard lock(mutex_);
  if (!storageData_) return;
  userTime_ = storageData_->loadInt64(kUserTime);
  runs_ = PlaySessionRuns();
  dirtyPages_.clear();
  storedIndex_ = Value();
  const auto index = storageData_->loadDictionary(kSessionPages);
  // A list is the newer record (written by an earlier version after these pages), or the one the
  // pages were made from by a move that ended before its last step: either way it is read.
  if (auto list = storageData_->loadArray(kUserSession)) {
    if (list->size() <= kMaxStoredSessions) {
      moveOldListLocked(*list, index ? pageRange(*index) : std::nullopt);
      return;
    }
    storageData_->removeObject(kUserSession);  // longer than six days of play: not ours
  }
  if (index) loadPagesLocked(*index);
}

std::optional<std::pair<std::int64_t, std::int64_t>> ZorvanUserTiming::pageRange(const Value& index) {
  const auto first = integerField(index, "first_page");
  const auto next = integerField(index, "next_run");
  if (!first || !next || *first < 0 || *next < 0) return std::nullopt;
  const std::int64_t last = *next > 0 ? (*next - 1) / kRunsPerPage : -1;
  if (last - *first + 1 > kMaxStoredPages) return std::nullopt;
  return std::pair(*first, last);
}

void ZorvanUserTiming::loadPagesLocked(const Value& index) {
  const auto range = pageRange(index);
  if (!range) return;
  for (std::int64_t page = range->first; page <= range->second; ++page) {
    auto stored = storageData_->loadArray(pageKey(page));
    if (!stored || stored->size() > static_cast<std::size_t>(kRunsPerPage)) continue;
    for (const auto& value : *stored) {
      // Runs out of their page or out of order are not ours.
      if (auto run = PlaySessionRun::decode(value); run && run->sequence / kRunsPerPage == page) runs_.appendRun(*run);
    }
  }
  storedIndex_ = index;
}

// The list becomes runs, stored in pages before the index names them and before the list goes,
// so a process ended halfway reads the list again next time; pages of an earlier index that the
// new one does not name go last.
void ZorvanUserTiming::moveOldListLocked(const Value& list,
                                         std::optional<std::pair<std::int64_t, std::int64_t>> earlierPages) {
  for (const auto& archive : list) {
    if (auto session = ZorvanTimeSession::fromCoder(archive)) runs_.append(*session);
  }
  for (const auto& run : runs_.runs()) markChanged(run.sequence);
  saveLocked();
  storageData_->removeObject(kUserSession);
  if (!earlierPages) return;
  const std::int64_t lastPage = runs_.empty() ? -1 : runs_.runs().back().sequence / kRunsPerPage;
  for (std::int64_t page = std::max(earlierPages->first, lastPage + 1); page <= earlierPages->second; ++page) {
    storageData_->removeObject(pageKey(page));
  }
}

void ZorvanUserTiming::removeSessions(std::int64_t olderThan) {
  std::lock_guard lock(mutex_);
  for (const auto sequence : runs_.removeEndedBefore(olderThan)) markChanged(sequence);
}

std::int64_t ZorvanUserTiming::userTime() const {
  std::lock_guard lock(mutex_);
  return userTime_;
}

bool ZorvanUserTiming::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

std::int64_t ZorvanUserTiming::sessionTimeStartedAfter(std::int64_t time) const {
  std::lock_guard lock(mutex_);
  return runs_.lengthStartedAfter(time);
}

bool ZorvanUserTiming::hasSessions() const {
  std::lock_guard lock(mutex_);
  return !runs_.empty();
}

std::vector<ZorvanTimeSession> ZorvanUserTiming::sessionList() const {
  std::lock_guard lock(mutex_);
  return runs_.sessions();
}

}  // namespace zorvan
