#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/config/ZorvanConfigFirebaseProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/storage/ZorvanStorageDataProtocol.h"

namespace zorvan {

// Configuration lookup over three sources: the remote configuration (a non-empty text), the
// downloaded parameter set in user defaults, the application's property list. A lookup is called
// from the game's frame loop, so each key's resolution (every spelling, every source) is kept until
// the remote values or user defaults change; the stored parameter set is read in place, never copied.
class ZorvanJsonConfig final : public ZorvanJsonConfigProtocol {
 public:
  // The user-defaults key of the downloaded parameter set.
  static constexpr const char* kParameterSetKey = "key_data_json";

  ZorvanJsonConfig();

  std::string checkJsonWithString(const std::string& key, const std::string& defaultValue) override;
  std::optional<std::string> checkJsonWithString(const std::string& key) override;
  std::optional<Value> checkJsonWithArray(const std::string& key) override;
  std::optional<Value> checkJsonWithDictionary(const std::string& key) override;
  bool checkJsonWithBool(const std::string& key, bool defaultValue) override;
  void fetch(FetchCompletion completion) override;
  std::optional<std::string> getString(const std::string& key) override;
  std::string getString(const std::string& key, const std::string& defaultValue) override;
  std::int64_t getInteger(const std::string& key, std::int64_t defaultValue) override;
  std::optional<Value> getArray(const std::string& key) override;
  std::optional<Value> getDictionary(const std::string& key) override;
  bool getBool(const std::string& key) override;
  bool getBool(const std::string& key, bool defaultValue) override;
  double getNumber(const std::string& key, double defaultValue) override;
  std::optional<Value> getObject(const std::string& key) override;
  std::optional<Value> getObjectConfig(const std::string& key) override;

  // The parameter set's name: the property list's ZorvanAppConfig, else TarvoAppConfig, else
  // AppConfig; the first one present must be text.
  std::optional<std::string> appConfigName();

 private:
  // Runs read on the key's resolved value (none: nowhere), under the memo's lock; read must not
  // call out.
  template <class Read>
  auto withResolved(const std::string& key, Read&& read);
  std::optional<Value> resolve(const std::string& key, const Value* parameters);
  std::optional<Value> resolveOneSpelling(const std::string& key, const Value* parameters);

  // Collaborators, resolved on first use. Shared with fetches still under way.
  struct Sources {
    Lazy<ZorvanHttpConnectionProtocol> connection;
    Lazy<ZorvanConfigFirebaseProtocol> configFirebase;
    Lazy<ZorvanStorageDataProtocol> storageData;
    Lazy<ZorvanBundleProtocol> bundle;
  };
  static void fetchServerParams(const std::shared_ptr<Sources>& sources, std::optional<std::string> name,
                                FetchCompletion completion);

  const std::shared_ptr<Sources> sources_;

  // The resolutions of one state of the sources: the remote values' generation and the stored
  // parameter set (checked by identity when user defaults moved).
  std::mutex memoMutex_;
  bool memoValid_ = false;
  std::uint64_t memoRemote_ = 0;
  std::uint64_t memoDefaults_ = 0;
  std::shared_ptr<const Value> memoParameters_;
  std::unordered_map<std::string, std::optional<Value>> memo_;
};

}  // namespace zorvan
