#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/adjust/AdjustEvent.h"
#include "platform/http/BatchPoster.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/Executor.h"

namespace zorvan::platform {

// What Adjust knows of how the installation came: each member only when the service gave it.
struct AdjustAttribution {
  std::optional<std::string> adid;
  std::optional<std::string> trackerToken;
  std::optional<std::string> trackerName;
  std::optional<std::string> network;
  std::optional<std::string> campaign;
  std::optional<std::string> adgroup;
  std::optional<std::string> creative;
  std::optional<std::string> clickLabel;
};

// The Adjust client's results, on its own threads.
class AdjustClientDelegate {
 public:
  virtual ~AdjustClientDelegate() = default;
  virtual void adjustEventTrackingSucceeded(const std::optional<std::string>& eventToken) = 0;
  virtual void adjustEventTrackingFailed(const std::optional<std::string>& eventToken) = 0;
  virtual void adjustAttributionChanged(const AdjustAttribution& attribution) = 0;
};

struct AdjustConfig {
  static constexpr const char* kProduction = "production";
  static constexpr const char* kSandbox = "sandbox";

  std::string appToken;
  std::string environment;
  int logLevel = 0;
  std::weak_ptr<AdjustClientDelegate> delegate;

  // None when the token is not the service's 12 letters and digits or the environment is unknown.
  static std::optional<AdjustConfig> make(const std::string& appToken, const std::string& environment);
};

// A small Adjust client over the server-to-server API: a session for this device (which gives the
// Adjust device id), then the installation's attribution (asked again after the wait the service
// names, a few times at most), and the events, one request each, in order, after the session.
// An event that arrives while no session is known waits for the next attempt; when that fails too
// it is dropped and reported failed. The device is named by its identifier for vendor.
class AdjustClient : public std::enable_shared_from_this<AdjustClient> {
 public:
  static constexpr std::size_t kMaxAttributionAsks = 5;
  static constexpr std::chrono::seconds kMaxAskIn{60};
  static constexpr std::size_t kMaxWaiting = 1000;

  // eventsBaseUrl serves "event"; appBaseUrl serves "session" and "attribution"; both end with "/".
  AdjustClient(std::string eventsBaseUrl, std::string appBaseUrl, std::optional<std::string> deviceId,
               std::shared_ptr<HttpClient> http = nullptr);
  ~AdjustClient();

  // Starts with the configuration (none: the client stays off and events are dropped).
  void start(const std::optional<AdjustConfig>& config);
  void trackEvent(const AdjustEvent& event);
  // The Adjust device id once a session answered; none before.
  std::optional<std::string> adid() const;
  // Waits until no session, attribution or event request is waiting or out.
  bool waitIdle(std::chrono::milliseconds timeout);

 private:
  enum class Session { none, pending, tracked, failed };

  std::vector<std::pair<std::string, std::string>> deviceFields() const;
  void startSession();
  void sessionFinished(const HttpResult& result);
  void askAttribution(std::size_t asked);
  void attributionFinished(const HttpResult& result, std::size_t asked);
  void eventFinished(const Value& item, const HttpResult& result);
  std::shared_ptr<AdjustClientDelegate> delegate() const;
  HttpRequest formRequest(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields) const;
  void begin();
  void end();

  const std::string eventsBaseUrl_;
  const std::string appBaseUrl_;
  const std::optional<std::string> deviceId_;
  const std::shared_ptr<HttpClient> http_;
  std::shared_ptr<BatchPoster> events_;
  Executor waits_;  // sits out the service's "ask again later"

  mutable std::mutex mutex_;  // guards the fields below
  std::condition_variable changed_;
  std::optional<AdjustConfig> config_;
  Session session_ = Session::none;
  std::optional<std::string> adid_;
  std::vector<Value> waiting_;  // events that came before a session
  std::size_t busy_ = 0;
  bool stopping_ = false;
};

}  // namespace zorvan::platform
