#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <zorvan/Value.h>

#include "platform/http/BatchPoster.h"
#include "platform/http/HttpClient.h"

namespace zorvan::platform {

struct TiktokConfig {
  std::string accessToken;  // the Events API access token
  std::string appId;        // the store's application id
  std::string tiktokAppId;  // the TikTok app id from the events manager

  // None when the access token or the TikTok app id is empty: without them nothing can be sent.
  static std::optional<TiktokConfig> make(std::string accessToken, std::string appId, std::string tiktokAppId);
};

// A small TikTok business-events client over the Events API: app events with their properties,
// the device's identifier for vendor and the identified user (its external id hashed with
// SHA-256, as the API requires), up to 50 events per request, off the caller's thread, each at
// the time it happened. The service reports a refusal in the answer's "code"; refused events are
// logged and dropped, while a rate limit (40100), a 5xx, 429 or no answer sends them again, under
// the same event ids.
class TiktokClient {
 public:
  static constexpr const char* kVersion = "1.0.0";
  static constexpr std::size_t kMaxEventsPerRequest = 50;

  using Completion = std::function<void(bool success, const std::optional<std::string>& error)>;

  // baseUrl ends with "/"; "open_api/v1.3/event/track/" is appended.
  TiktokClient(std::string baseUrl, std::optional<std::string> deviceId, std::shared_ptr<HttpClient> http = nullptr);

  // Takes the configuration; the completion runs before the call returns.
  void initialize(const TiktokConfig& config, const Completion& completion);
  // Dropped while the client has no configuration. The event happened at trackedAt (seconds since
  // 1970; none: now).
  void trackEvent(const std::string& name, const Value& properties, std::optional<double> trackedAt = std::nullopt);
  // The user the next events are about; none clears a member.
  void identify(const std::optional<std::string>& externalId, const std::optional<std::string>& externalUserName,
                const std::optional<std::string>& phoneNumber, const std::optional<std::string>& email);
  bool waitIdle(std::chrono::milliseconds timeout);

 private:
  const std::string baseUrl_;
  const std::optional<std::string> deviceId_;
  const std::shared_ptr<HttpClient> http_;
  mutable std::mutex mutex_;  // guards the fields below
  std::optional<TiktokConfig> config_;
  std::shared_ptr<BatchPoster> poster_;
  Value user_ = Value::object();
};

}  // namespace zorvan::platform
