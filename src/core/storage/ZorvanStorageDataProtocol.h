#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <zorvan/Value.h>
#include <zorvan/ZorvanAccountData.h>
#include <zorvan/ZorvanToken.h>

namespace zorvan {

// Typed values under text keys in user defaults, the session token in the secure store,
// and the account record. Every write goes through at once.
class ZorvanStorageDataProtocol {
 public:
  virtual ~ZorvanStorageDataProtocol() = default;

  virtual void saveDictionary(const Value& dictionary, const std::string& key) = 0;
  virtual void saveArray(const Value& array, const std::string& key) = 0;
  virtual void saveString(const std::string& value, const std::string& key) = 0;
  virtual void saveBool(bool value, const std::string& key) = 0;
  virtual void saveDouble(double value, const std::string& key) = 0;
  virtual void saveNSInteger(std::int64_t value, const std::string& key) = 0;
  virtual void saveInt64(std::int64_t value, const std::string& key) = 0;
  virtual std::int64_t loadInt64(const std::string& key) = 0;
  virtual std::optional<std::string> loadString(const std::string& key) = 0;
  virtual double loadDouble(const std::string& key) = 0;
  virtual std::int64_t loadNSInteger(const std::string& key) = 0;
  virtual bool loadBool(const std::string& key) = 0;
  virtual std::optional<Value> loadDictionary(const std::string& key) = 0;
  virtual std::optional<Value> loadArray(const std::string& key) = 0;
  // Every dictionary stored under a key that begins with the prefix, with its key, in key order.
  virtual std::vector<std::pair<std::string, Value>> loadDictionaries(const std::string& keyPrefix) = 0;
  virtual void removeObjectForKeyDefaults(const std::string& key) = 0;
  virtual void removeObject(const std::string& key) = 0;
  virtual void saveTokenToDefaults(const std::optional<ZorvanToken>& token) = 0;
  virtual std::optional<ZorvanToken> loadTokenFromDefaults() = 0;
  virtual void saveAccountDataToDefaults(const std::optional<ZorvanAccountData>& account) = 0;
  virtual std::optional<ZorvanAccountData> loadAccountDataFromDefaults() = 0;

  // For readers that keep what they read (configuration lookup): the stored dictionary without a
  // copy, and a count that moves with every write to user defaults. By default each read copies
  // and the count always moves, so nothing is kept.
  virtual std::shared_ptr<const Value> sharedDictionary(const std::string& key) {
    auto value = loadDictionary(key);
    return value ? std::make_shared<const Value>(std::move(*value)) : nullptr;
  }
  // saveDictionary() of a dictionary the caller hands over, so a large one is stored without a copy.
  virtual void takeDictionary(Value dictionary, const std::string& key) { saveDictionary(dictionary, key); }
  virtual std::uint64_t defaultsChangeCount() {
    static std::atomic<std::uint64_t> unknown{0};
    return unknown.fetch_add(1) + 1;
  }
  // Whether a read of the key answers without waiting for user defaults to load (never blocks),
  // and a request that the next launch read the key's value first (the values the launch hook
  // reads). By default everything is readable at once and nothing needs asking.
  virtual bool isReadable(const std::string& /*key*/) { return true; }
  virtual void keepForLaunch(const std::string& /*key*/) {}
  // While on, every key read is asked for with keepForLaunch() (the launch hook brackets itself).
  virtual void noteLaunchReads(bool /*on*/) {}
};

}  // namespace zorvan
