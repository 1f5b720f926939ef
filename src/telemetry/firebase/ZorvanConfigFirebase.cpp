/*
 * Fetches and activates Remote Config values through one client that the first fetch creates, and
 * answers lookups from it. sharedClient() publishes that client twice: as the owning pointer under
 * mutex_, and as an atomic raw pointer that valuesGeneration() reads without the lock. Until then
 * getString() answers nothing and the generation is 0.
 */
#include "telemetry/firebase/ZorvanConfigFirebase.h"

#include "core/settings/ServiceAddresses.h"
#include "platform/application/Application.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/Locale.h"
#include "platform/firebase/FirebaseApp.h"

namespace zorvan {

namespace {

constexpr const char* kShortPrefix = "Tarvo";
constexpr const char* kPrefix = "Zorvan";

// Read once, when the client is created. Without a configured Firebase app there are no options,
// and an absent bundle id or language becomes an empty text.
std::optional<platform::RemoteConfigOptions> clientOptions() {
  auto app = platform::firebaseApp();
  if (!app) return std::nullopt;
  platform::RemoteConfigOptions options;
  options.baseUrl = serviceAddresses().firebaseRemoteConfig;
  options.apiKey = app->apiKey;
  options.appId = app->googleAppId;
  options.projectId = app->projectId;
  options.bundleId = app->bundleId.value_or("");
  options.languageCode = platform::currentLanguageCode().value_or("");
  options.platformVersion = platform::deviceFacts()->systemVersion();
  return options;
}

std::shared_ptr<platform::FirebaseInstallationsClient> installationsClient() {
  auto app = platform::firebaseApp();
  if (!app) return nullptr;
  platform::FirebaseInstallationsOptions options;
  options.baseUrl = serviceAddresses().firebaseInstallations;
  options.apiKey = app->apiKey;
  options.appId = app->googleAppId;
  options.projectId = app->projectId;
  options.bundleId = app->bundleId.value_or("");
  return std::make_shared<platform::FirebaseInstallationsClient>(std::move(options));
}

}  // namespace

std::shared_ptr<platform::RemoteConfigClient> ZorvanConfigFirebase::sharedClient() {
  std::lock_guard lock(mutex_);
  if (!remoteConfig_) {
    remoteConfig_ = std::make_shared<platform::RemoteConfigClient>(clientOptions(), platform::standardUserDefaults(),
                                                                   installationsClient());
    // Stored with release order after construction, so a thread that loads the pointer with
    // acquire order sees a complete client.
    client_.store(remoteConfig_.get(), std::memory_order_release);
  }
  return remoteConfig_;
}

std::shared_ptr<platform::RemoteConfigClient> ZorvanConfigFirebase::remoteConfig() const {
  std::lock_guard lock(mutex_);
  return remoteConfig_;
}

// Runs in two steps, the client's own fetchAndActivate() and then activate() when values came from
// the service. Errors are only logged: `completion` gets no error on either path.
void ZorvanConfigFirebase::fetchRemoteConfig(std::function<void(const std::optional<Error>& error)> completion) {
  auto client = sharedClient();
  client->setMinimumFetchInterval(platform::seconds(kMinimumFetchIntervalSeconds));
  auto logger = logger_.get();
  // The callback holds the client as well, because activate() is called on it from inside.
  client->fetchAndActivate([client, logger, completion = std::move(completion)](
                               platform::RemoteConfigFetchStatus status, const std::optional<Error>& error) {
    if (error) logger->verboseError("Error remote config", error);
    // Every other status, a failure included, ends here without a second activation.
    if (status != platform::RemoteConfigFetchStatus::successFetchedFromRemote) {
      if (completion) completion(std::nullopt);
      return;
    }
    client->activate([logger, completion](bool, const std::optional<Error>& activateError) {
      if (activateError) logger->verboseError("Error remote config", activateError);
      if (completion) completion(std::nullopt);
    });
  });
}

std::optional<std::string> ZorvanConfigFirebase::getString(const std::string& key) {
  auto client = remoteConfig();
  if (!client) return std::nullopt;
  // Only a prefix at position 0 counts. "TarvoShopUrl" loses its first 5 characters and is looked
  // up as "ZorvanShopUrl"; "MyTarvoUrl" is looked up as it stands.
  if (key.rfind(kShortPrefix, 0) == 0) return client->configValue(kPrefix + key.substr(std::char_traits<char>::length(kShortPrefix)));
  return client->configValue(key);
}

std::uint64_t ZorvanConfigFirebase::valuesGeneration() const {
  // One is added so that a client whose own generation is 0 answers 1, which differs from the 0 of
  // having no client.
  const auto* client = client_.load(std::memory_order_acquire);
  // The client's arrival is itself a change: lookups before it saw no remote values.
  return client ? client->generation() + 1 : 0;
}

}  // namespace zorvan
