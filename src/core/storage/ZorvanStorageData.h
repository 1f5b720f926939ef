#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "core/storage/ZorvanStorageDataProtocol.h"

namespace zorvan {

namespace platform {
class SecureStore;
class UserDefaults;
}  // namespace platform

// The library's persistence: typed values in user defaults, the account record there too, and
// the session token in the secure store (moved there once from its old user-defaults keys).
// Writes are handed to the stores at once and reach the disk off the caller's thread.
class ZorvanStorageData final : public ZorvanStorageDataProtocol {
 public:
  // The secure-store entry that holds the session token.
  static constexpr const char* kTokenEntry = "session_token";

  // Without arguments the application's standard stores are used, opened on first use.
  explicit ZorvanStorageData(std::shared_ptr<platform::UserDefaults> defaults = nullptr,
                             std::shared_ptr<platform::SecureStore> secureStore = nullptr);

  void saveDictionary(const Value& dictionary, const std::string& key) override;
  void takeDictionary(Value dictionary, const std::string& key) override;
  void saveArray(const Value& array, const std::string& key) override;
  void saveString(const std::string& value, const std::string& key) override;
  void saveBool(bool value, const std::string& key) override;
  void saveDouble(double value, const std::string& key) override;
  void saveNSInteger(std::int64_t value, const std::string& key) override;
  void saveInt64(std::int64_t value, const std::string& key) override;
  std::int64_t loadInt64(const std::string& key) override;
  std::optional<std::string> loadString(const std::string& key) override;
  double loadDouble(const std::string& key) override;
  std::int64_t loadNSInteger(const std::string& key) override;
  bool loadBool(const std::string& key) override;
  std::optional<Value> loadDictionary(const std::string& key) override;
  std::optional<Value> loadArray(const std::string& key) override;
  std::vector<std::pair<std::string, Value>> loadDictionaries(const std::string& keyPrefix) override;
  void removeObjectForKeyDefaults(const std::string& key) override;
  void removeObject(const std::string& key) override;
  void saveTokenToDefaults(const std::optional<ZorvanToken>& token) override;
  std::optional<ZorvanToken> loadTokenFromDefaults() override;
  void saveAccountDataToDefaults(const std::optional<ZorvanAccountData>& account) override;
  std::optional<ZorvanAccountData> loadAccountDataFromDefaults() override;
  std::shared_ptr<const Value> sharedDictionary(const std::string& key) override;
  std::uint64_t defaultsChangeCount() override;
  bool isReadable(const std::string& key) override;
  void keepForLaunch(const std::string& key) override;
  void noteLaunchReads(bool on) override;

 private:
  std::shared_ptr<platform::UserDefaults> defaults();
  std::shared_ptr<platform::SecureStore> secureStore();
  void save(const std::string& key, Value value);
  std::optional<Value> load(const std::string& key);

  std::mutex mutex_;
  std::shared_ptr<platform::UserDefaults> defaults_;
  std::shared_ptr<platform::SecureStore> secureStore_;
  std::atomic<platform::UserDefaults*> knownDefaults_{nullptr};  // defaults_, once set
};

}  // namespace zorvan
