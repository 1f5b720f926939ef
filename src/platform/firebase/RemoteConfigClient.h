#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <zorvan/Error.h>

#include "platform/defaults/UserDefaults.h"
#include "platform/firebase/FirebaseInstallationsClient.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/Clock.h"

namespace zorvan::platform {

// Where and as whom the client fetches.
struct RemoteConfigOptions {
  std::string baseUrl;       // the service's address, ending with "/"
  std::string apiKey;
  std::string appId;         // "1:<project number>:ios:<hex>"
  std::string projectId;     // used when the app id carries no project number
  std::string bundleId;
  std::string appVersion;
  std::string languageCode;
  std::string platformVersion;
};

enum class RemoteConfigFetchStatus { successFetchedFromRemote = 0, successUsingPreFetchedData = 1, error = 2 };

// The Remote Config client: fetches the app's template over HTTP and keeps the activated values,
// also in the user defaults, so the next launch starts from them. Each fetch names the registered
// Firebase installation (its fid and auth token), without which the service evaluates percentage
// and random conditions as their defaults; a fetch fails when no installation can be had. A fetch within the minimum
// interval of the last successful one answers from what was fetched then. Any thread; completions
// run on the HTTP client's thread (or the caller's, when no request is needed).
class RemoteConfigClient : public std::enable_shared_from_this<RemoteConfigClient> {
 public:
  using FetchCompletion = std::function<void(RemoteConfigFetchStatus status, const std::optional<Error>& error)>;
  using ActivateCompletion = std::function<void(bool changed, const std::optional<Error>& error)>;

  static constexpr const char* kErrorDomain = "com.google.remoteconfig.ErrorDomain";
  static constexpr std::int64_t kErrorInternal = 8003;
  static constexpr std::int64_t kErrorThrottled = 8002;
  // The user-defaults key of the kept state.
  static constexpr const char* kStorageKey = "firebase_remote_config";

  // Reads the values activated by an earlier launch. No options or installations: fetches fail.
  RemoteConfigClient(std::optional<RemoteConfigOptions> options, std::shared_ptr<UserDefaults> defaults,
                     std::shared_ptr<FirebaseInstallationsClient> installations,
                     std::shared_ptr<HttpClient> http = nullptr);

  void setMinimumFetchInterval(Duration interval);
  void fetchAndActivate(FetchCompletion completion);
  // Activates values fetched and not yet active; changed tells whether there were any.
  void activate(ActivateCompletion completion);

  // The active text of the key; an empty text for a key the template does not hold.
  std::string configValue(const std::string& key) const;
  // Moves each time the active values change.
  std::uint64_t generation() const { return generation_.load(); }

 private:
  using Values = std::unordered_map<std::string, std::string>;
  struct Answer;

  void send(const FirebaseInstallationAuth& installation, const std::string& etag, FetchCompletion completion);
  void finishFetch(const HttpResult& result, const FetchCompletion& completion);
  // Under mutex_.
  bool activateLocked();
  void persistLocked() const;
  static HttpRequest fetchRequest(const RemoteConfigOptions& options, const FirebaseInstallationAuth& installation,
                                  const std::string& etag);

  const std::optional<RemoteConfigOptions> options_;
  const std::shared_ptr<UserDefaults> defaults_;
  const std::shared_ptr<FirebaseInstallationsClient> installations_;
  const std::shared_ptr<HttpClient> http_;

  mutable std::mutex mutex_;
  std::shared_ptr<const Values> active_;   // swapped whole; readers copy the pointer
  std::shared_ptr<const Values> fetched_;  // fetched, not yet active; none when nothing is pending
  std::string etag_;
  std::string templateVersion_;
  std::optional<double> lastFetch_;         // seconds since 1970 of the last successful fetch
  Duration minimumFetchInterval_ = std::chrono::hours(12);
  std::atomic<std::uint64_t> generation_{0};
};

}  // namespace zorvan::platform
