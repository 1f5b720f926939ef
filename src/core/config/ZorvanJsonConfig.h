#pragma once

#include <memory>

#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/config/ZorvanConfigFirebaseProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/storage/ZorvanStorageDataProtocol.h"

namespace zorvan {

// Configuration lookup over three sources, asked afresh on every call: the remote configuration
// (a non-empty text), the downloaded parameter set in user defaults, the application's property list.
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
};

}  // namespace zorvan
