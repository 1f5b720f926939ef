#include "core/config/ZorvanJsonConfig.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "core/settings/ServiceAddresses.h"
#include "core/storage/ValueReading.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/BoundedJson.h"
#include "platform/log/LogSink.h"
#include "platform/text/DecimalNumber.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan {

namespace {

constexpr const char* kPrefix = "Zorvan";
constexpr const char* kOldPrefix = "Tarvo";
constexpr std::size_t kMaxMemoKeys = 4096;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A null has no stored form; in the parameter set it counts as absent.
// Only for values within the nesting limit.
void dropNulls(Value& value) {
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end();) {
      if (it->is_null()) {
        it = value.erase(it);
      } else {
        dropNulls(*it);
        ++it;
      }
    }
  } else if (value.is_array()) {
    Value kept = Value::array();
    for (auto& item : value) {
      if (item.is_null()) continue;
      dropNulls(item);
      kept.push_back(std::move(item));
    }
    value = std::move(kept);
  }
}

std::optional<std::string> parameterSetName(ZorvanBundleProtocol& bundle) {
  for (const char* key : {"ZorvanAppConfig", "TarvoAppConfig", "AppConfig"}) {
    auto value = bundle.object(key);
    if (!value) continue;
    if (!value->is_string()) return std::nullopt;
    return value->get<std::string>();
  }
  return std::nullopt;
}

void complete(const ZorvanJsonConfigProtocol::FetchCompletion& completion, const std::optional<Error>& error) {
  if (completion) completion(error);
}

Error nestedTooDeep() {
  const std::string reason = "the parameter set is nested deeper than " + std::to_string(platform::kMaxNestingDepth) +
                             " levels; the stored one is kept";
  platform::logSink()->write(platform::LogLevel::error, "Zorvan error: " + reason);
  return Error(kZorvanErrorDomain, -1, Value{{kLocalizedDescriptionKey, reason}});
}

// The spellings a key is looked up by, in order: ZorvanClientId also as ClientId, TarvoClientId
// and clientId.
std::vector<std::string> spellingsOf(const std::string& key) {
  std::vector<std::string> spellings{key};
  if (key.rfind(kPrefix, 0) != 0) return spellings;
  const std::string bare = replaceAll(key, kPrefix, "");
  spellings.push_back(bare);
  spellings.push_back(replaceAll(key, kPrefix, kOldPrefix));
  if (!bare.empty() && bare[0] >= 'A' && bare[0] <= 'Z') {
    std::string camel = bare;
    camel[0] = static_cast<char>(camel[0] - 'A' + 'a');
    spellings.push_back(std::move(camel));
  }
  return spellings;
}

// The set's entries for every spelling of the keys, and the keys whose entries all fit.
Value launchPartOf(const Value& set, const std::vector<std::string>& keys) {
  Value covered = Value::array();
  Value entries = Value::object();
  for (const auto& key : keys) {
    Value found = Value::object();
    bool fits = true;
    for (const auto& spelling : spellingsOf(key)) {
      auto it = set.find(spelling);
      if (it == set.end()) continue;
      if (Value::to_cbor(*it).size() > ZorvanJsonConfig::kMaxLaunchEntryBytes) {
        fits = false;
        break;
      }
      found[spelling] = *it;
    }
    if (!fits) continue;
    covered.push_back(key);
    for (auto& [spelling, value] : found.items()) entries[spelling] = std::move(value);
  }
  return Value{{"keys", std::move(covered)}, {"entries", std::move(entries)}};
}

std::atomic<std::uint64_t> nextSerial{1};

// One thread's copy of the resolutions of one lookup object, for one state of the sources: the
// counts it was read at and the shared memo's epoch it came from.
struct ThreadMemo {
  std::uint64_t owner = 0;
  std::uint64_t remote = 0;
  std::uint64_t defaults = 0;
  std::uint64_t epoch = 0;
  std::unordered_map<std::string, std::optional<Value>> values;
};

thread_local ThreadMemo threadMemo;

const Value* valueOf(const std::optional<Value>& found) { return found ? &*found : nullptr; }

// Whether the memo's parameter set is this one (both none included). The memo holds its set only
// weakly, so that a replaced set is freed where it is replaced, off the main queue, and not by
// the first lookup after; the control block a weak reference keeps cannot be taken by another set.
bool isSameSet(const std::weak_ptr<const Value>& kept, const std::shared_ptr<const Value>& current) {
  return !kept.owner_before(current) && !current.owner_before(kept);
}

// The source behind `lazy`, kept as a plain pointer once resolved (its owner holds it for good).
template <class Source, class LazySource>
Source* kept(std::atomic<Source*>& slot, LazySource& lazy) {
  auto* source = slot.load(std::memory_order_acquire);
  if (!source) {
    source = lazy.get().get();
    slot.store(source, std::memory_order_release);
  }
  return source;
}

}  // namespace

ZorvanJsonConfig::ZorvanJsonConfig()
    : sources_(std::make_shared<Sources>()), serial_(nextSerial.fetch_add(1, std::memory_order_relaxed)) {}

ZorvanConfigFirebaseProtocol* ZorvanJsonConfig::remoteSource() { return kept(remoteSource_, sources_->configFirebase); }

ZorvanStorageDataProtocol* ZorvanJsonConfig::defaultsSource() { return kept(defaultsSource_, sources_->storageData); }

template <class Read>
auto ZorvanJsonConfig::withResolved(const std::string& key, Read&& read) {
  // Both counts are read before the parameter set, so a memo is never tagged newer than its source.
  const std::uint64_t remote = remoteSource()->valuesGeneration();
  const std::uint64_t defaults = defaultsSource()->defaultsChangeCount();
  ThreadMemo& local = threadMemo;
  if (local.owner == serial_ && local.remote == remote && local.defaults == defaults) {
    auto it = local.values.find(key);
    if (it != local.values.end()) return read(valueOf(it->second));
  }
  std::optional<Value> found;
  const std::optional<std::uint64_t> epoch = resolveShared(key, remote, defaults, found);
  // The sources may have called back into a lookup: the thread's copy is checked afresh.
  if (!epoch) return read(valueOf(found));
  if (local.owner != serial_ || local.epoch != *epoch) {
    local.values.clear();
    local.owner = serial_;
    local.epoch = *epoch;
  }
  local.remote = remote;
  local.defaults = defaults;
  if (local.values.size() >= kMaxMemoKeys) return read(valueOf(found));
  auto it = local.values.insert_or_assign(key, std::move(found)).first;
  return read(valueOf(it->second));
}

void ZorvanJsonConfig::noteLaunchLookup(const std::string& key) {
  bool first = false;
  {
    std::lock_guard lock(sources_->launchMutex);
    auto& keys = sources_->launchLookups;
    if (sources_->setStored || keys.size() >= kMaxLaunchKeys) return;
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
    first = keys.empty();
    keys.push_back(key);
  }
  // The part is read at every launch, whether or not this one stores a new set.
  if (first) defaultsSource()->keepForLaunch(kLaunchPartKey);
}

std::shared_ptr<const Value> ZorvanJsonConfig::launchPartFor(const std::string& key) {
  auto part = defaultsSource()->sharedDictionary(kLaunchPartKey);
  if (!part) return nullptr;
  auto keys = part->find("keys");
  auto entries = part->find("entries");
  if (keys == part->end() || !keys->is_array() || entries == part->end() || !entries->is_object()) return nullptr;
  if (std::find(keys->begin(), keys->end(), Value(key)) == keys->end()) return nullptr;
  return std::shared_ptr<const Value>(part, &*entries);
}

std::optional<std::uint64_t> ZorvanJsonConfig::resolveShared(const std::string& key, std::uint64_t remote,
                                                              std::uint64_t defaults, std::optional<Value>& found) {
  noteLaunchLookup(key);
  // A set that is still loading is not waited for when its launch part covers the key; such an
  // answer is not kept, the set's own answers replace it once it is in.
  if (!defaultsSource()->isReadable(kParameterSetKey)) {
    if (auto part = launchPartFor(key)) {
      found = resolve(key, part.get());
      return std::nullopt;
    }
  }
  {
    std::lock_guard lock(memoMutex_);
    if (memoValid_ && memoRemote_ == remote && memoDefaults_ == defaults) {
      auto it = memo_.find(key);
      if (it != memo_.end()) {
        found = it->second;
        return memoEpoch_;
      }
    }
  }
  auto parameters = defaultsSource()->sharedDictionary(kParameterSetKey);
  {
    std::lock_guard lock(memoMutex_);
    if (!memoValid_ || memoRemote_ != remote || !isSameSet(memoParameters_, parameters)) {
      memo_.clear();
      memoParameters_ = parameters;
      memoRemote_ = remote;
      memoValid_ = true;
      ++memoEpoch_;
    }
    memoDefaults_ = defaults;
    // User defaults moved but the parameter set is the same: what was resolved still holds.
    auto it = memo_.find(key);
    if (it != memo_.end()) {
      found = it->second;
      return memoEpoch_;
    }
  }
  found = resolve(key, parameters.get());
  std::lock_guard lock(memoMutex_);
  // Kept only when no newer state replaced the one it was resolved from; keys come from code, but
  // a caller making them up must not grow the memo without end.
  if (memoRemote_ == remote && isSameSet(memoParameters_, parameters) && memo_.size() < kMaxMemoKeys) {
    memo_.emplace(key, found);
    return memoEpoch_;
  }
  return std::nullopt;
}

std::optional<Value> ZorvanJsonConfig::resolveOneSpelling(const std::string& key, const Value* parameters) {
  if (auto remote = sources_->configFirebase->getString(key); remote && !remote->empty()) return Value(*remote);
  if (parameters) {
    auto it = parameters->find(key);
    if (it != parameters->end() && !it->is_null()) return *it;
  }
  return sources_->bundle->object(key);
}

std::optional<Value> ZorvanJsonConfig::resolve(const std::string& key, const Value* parameters) {
  for (const auto& spelling : spellingsOf(key)) {
    if (auto value = resolveOneSpelling(spelling, parameters)) return value;
  }
  return std::nullopt;
}

std::optional<Value> ZorvanJsonConfig::getObjectConfig(const std::string& key) {
  auto parameters = defaultsSource()->sharedDictionary(kParameterSetKey);
  return resolveOneSpelling(key, parameters.get());
}

std::optional<Value> ZorvanJsonConfig::getObject(const std::string& key) {
  return withResolved(key, [](const Value* value) { return value ? std::optional<Value>(*value) : std::nullopt; });
}

std::optional<std::string> ZorvanJsonConfig::getString(const std::string& key) {
  return withResolved(key, [](const Value* value) -> std::optional<std::string> {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  });
}

std::string ZorvanJsonConfig::getString(const std::string& key, const std::string& defaultValue) {
  return getString(key).value_or(defaultValue);
}

std::int64_t ZorvanJsonConfig::getInteger(const std::string& key, std::int64_t defaultValue) {
  return withResolved(key, [&](const Value* value) {
    if (!value) return defaultValue;
    if (value->is_string()) return wholeNumberFromText(value->get_ref<const std::string&>()).value_or(defaultValue);
    return truncatedInt64(*value).value_or(defaultValue);
  });
}

std::optional<Value> ZorvanJsonConfig::getArray(const std::string& key) {
  return withResolved(key, [](const Value* value) -> std::optional<Value> {
    if (!value) return std::nullopt;
    if (value->is_array()) return *value;
    if (!value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
    const std::string& text = value->get_ref<const std::string&>();
    Value items = Value::array();
    std::size_t start = 0;
    for (auto comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
      items.push_back(text.substr(start, comma - start));
      start = comma + 1;
    }
    items.push_back(text.substr(start));
    return items;
  });
}

std::optional<Value> ZorvanJsonConfig::getDictionary(const std::string& key) {
  return withResolved(key, [](const Value* value) -> std::optional<Value> {
    if (!value || !value->is_object()) return std::nullopt;
    return *value;
  });
}

bool ZorvanJsonConfig::getBool(const std::string& key) { return getBool(key, false); }

bool ZorvanJsonConfig::getBool(const std::string& key, bool defaultValue) {
  return withResolved(key, [&](const Value* value) {
    if (!value) return defaultValue;
    if (value->is_string()) return boolFromText(value->get_ref<const std::string&>());
    auto number = doubleOf(*value);
    return number ? *number != 0 : defaultValue;
  });
}

double ZorvanJsonConfig::getNumber(const std::string& key, double defaultValue) {
  return withResolved(key, [&](const Value* value) {
    if (!value) return defaultValue;
    if (value->is_string()) {
      return platform::parseDecimalNumber(value->get_ref<const std::string&>()).value_or(defaultValue);
    }
    // An overflowed number is no usable A/B value.
    auto number = doubleOf(*value);
    return number && std::isfinite(*number) ? *number : defaultValue;
  });
}

std::string ZorvanJsonConfig::checkJsonWithString(const std::string& key, const std::string& defaultValue) {
  return getString(key, defaultValue);
}

std::optional<std::string> ZorvanJsonConfig::checkJsonWithString(const std::string& key) { return getString(key); }

std::optional<Value> ZorvanJsonConfig::checkJsonWithArray(const std::string& key) { return getArray(key); }

std::optional<Value> ZorvanJsonConfig::checkJsonWithDictionary(const std::string& key) { return getDictionary(key); }

bool ZorvanJsonConfig::checkJsonWithBool(const std::string& key, bool defaultValue) {
  // Texts are read by the text rule and booleans as themselves; numbers give the default.
  return withResolved(key, [&](const Value* value) {
    if (value && value->is_string()) return boolFromText(value->get_ref<const std::string&>());
    if (value && value->is_boolean()) return value->get<bool>();
    return defaultValue;
  });
}

std::optional<std::string> ZorvanJsonConfig::appConfigName() { return parameterSetName(*sources_->bundle); }

void ZorvanJsonConfig::fetch(FetchCompletion completion) {
  auto sources = sources_;
  sources->configFirebase->fetchRemoteConfig([sources, completion = std::move(completion)](const std::optional<Error>&) {
    // Whatever the remote configuration answered, the parameter set is fetched next.
    fetchServerParams(sources, parameterSetName(*sources->bundle), completion);
  });
}

void ZorvanJsonConfig::fetchServerParams(const std::shared_ptr<Sources>& sources, std::optional<std::string> name,
                                         FetchCompletion completion) {
  if (!name) {
    complete(completion, Error(kZorvanErrorDomain, -2000, Value{{"message", "AppConfig is empty!"}}));
    return;
  }
  const std::string address = serviceAddresses().parameters + "api/get/" + platform::percentEncode(*name) + "_ios_params";
  // The set is checked, cleaned and stored where the answer is read, off the main queue: with
  // many keys that is a frame's time and more. The main queue only hears how it went.
  sources->connection->executeCall(
      std::make_shared<const ZorvanHttpCall>(ZorvanHttpCall{address, std::nullopt, std::nullopt, "GET"}),
      [sources](std::optional<Value>& dictionary, std::optional<Error>& error) {
        std::optional<Value> answer = std::exchange(dictionary, std::nullopt);
        if (error || !answer || !answer->is_object()) return;
        // Checked without recursion before anything walks it.
        if (!platform::withinNestingLimit(*answer)) {
          error = nestedTooDeep();
          return;
        }
        dropNulls(*answer);
        if (!platform::hasStoredForm(*answer)) {
          error = nestedTooDeep();
          return;
        }
        // The launch part first: should the process end between the two, the next launch reads
        // the newer part beside the older set, not the other way round.
        std::vector<std::string> lookups;
        {
          std::lock_guard lock(sources->launchMutex);
          sources->setStored = true;
          lookups = sources->launchLookups;
        }
        sources->storageData->keepForLaunch(kLaunchPartKey);
        sources->storageData->takeDictionary(launchPartOf(*answer, lookups), kLaunchPartKey);
        sources->storageData->takeDictionary(std::move(*answer), kParameterSetKey);
      },
      [completion](const std::optional<Value>&, const std::optional<Error>& error) { complete(completion, error); });
}

}  // namespace zorvan
