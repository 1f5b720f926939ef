#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/adjust/AdjustEvent.h"
#include "platform/http/BatchPoster.h"
#include "platform/defaults/UserDefaults.h"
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
  // The tags of events that waited for a session the service did not take, for a device it has
  // never known: they were not sent and are the delegate's to keep.
  virtual void adjustEventsNotSent(const std::vector<Value>& tags) { (void)tags; }
};

struct AdjustConfig {
  static constexpr const char* kProduction = "production";
  static constexpr const char* kSandbox = "sandbox";

  std::string appToken;
  std::string environment;
  int logLevel = 0;
  std::weak_ptr<AdjustClientDelegate> delegate;
  // The app's S2S token, sent as "Authorization: Bearer <token>" when the app has S2S Security on.
  // A secret: never logged.
  std::optional<std::string> s2sToken;

  // None when the token is not the service's 12 letters and digits or the environment is unknown.
  static std::optional<AdjustConfig> make(const std::string& appToken, const std::string& environment);
};

// A small Adjust client over the server-to-server API. The service groups a device's sessions: it
// takes a new one only 30 minutes after the last, so whether the device is known (its Adjust id
// when the service gave one, the session count) and the last session's time are kept in user
// defaults, and a session goes at the start and on each return from the background once that
// interval has passed. Any 2xx answer without an "error" is a session taken; a refusal that names
// the interval ("too frequent" or "min interval", in "error" or "message", at any status) says the
// device is known. Then the installation's attribution is asked once a run (again after the wait
// the service names, a few times at most), and the events go, one request each, in order, each with
// the time it happened; one older than the service takes is dropped with a log line, and a passing
// failure sends it again (BatchPoster). Events wait only while a session is out; when the session
// fails for a device the service has never known, the events that waited go back to the delegate
// (adjustEventsNotSent) and the next event tries another session. The device is named by its
// identifier for vendor.
class AdjustClient : public std::enable_shared_from_this<AdjustClient> {
 public:
  static constexpr std::size_t kMaxAttributionAsks = 5;
  static constexpr std::chrono::seconds kMaxAskIn{60};
  static constexpr std::size_t kMaxWaiting = 1000;
  static constexpr std::chrono::seconds kSessionInterval{30 * 60};
  // The service refuses events that happened more than 58 days before; less a margin for the way.
  static constexpr std::chrono::seconds kMaxEventAge{58 * 24 * 3600 - 5 * 60};
  // User-defaults keys of what is kept across launches.
  static constexpr const char* kAdidKey = "adjust_adid";
  static constexpr const char* kSessionCountKey = "adjust_session_count";
  static constexpr const char* kLastSessionTimeKey = "adjust_last_session_time";

  // eventsBaseUrl serves "event" and "session"; appBaseUrl serves "attribution"; both end with "/".
  // Without defaults the application's standard user defaults are used.
  AdjustClient(std::string eventsBaseUrl, std::string appBaseUrl, std::optional<std::string> deviceId,
               std::shared_ptr<HttpClient> http = nullptr, std::shared_ptr<UserDefaults> defaults = nullptr);
  ~AdjustClient();

  // Starts with the configuration (none: the client stays off and events are dropped).
  void start(const std::optional<AdjustConfig>& config);
  void trackEvent(const AdjustEvent& event);
  // The app came back from the background: a session goes when the last one is at least the
  // session interval ago. Never waits.
  void resumeFromBackground();
  // The process is ending: the events waiting for a session go to the delegate as not sent.
  void handBackWaitingEvents();
  // The Adjust device id: the stored one, or the one a session or the attribution answered.
  std::optional<std::string> adid() const;
  // Waits until no session, attribution or event request is waiting or out.
  bool waitIdle(std::chrono::milliseconds timeout);

 private:
  // none: not started; pending: the stored state is being read, a session is out, or the events
  // that waited are being posted; tracked: events go; failed: the device has never been known and
  // its session failed.
  enum class Session { none, pending, tracked, failed };

  // The fields that name the app and the device in every request, made at that time.
  std::vector<std::pair<std::string, std::string>> deviceFields(double at) const;
  static std::vector<std::pair<std::string, std::string>> s2sHeaders(const AdjustConfig& config);
  std::shared_ptr<UserDefaults> defaults();
  // On the client's own thread: reads what earlier launches kept and sends a session when due.
  void resume();
  void startSession();
  void sendSession();
  void sessionFinished(const HttpResult& result, double sentAt, std::int64_t count);
  bool sessionDueLocked(double now) const;
  // The session phase is over for now: the waiting events go (with the device id when known),
  // then new ones go at once.
  void releaseWaiting();
  void askAttribution(std::size_t asked);
  void attributionFinished(const HttpResult& result, std::size_t asked);
  BatchPoster::Outcome eventFinished(const Value& item, const HttpResult& result);
  std::shared_ptr<AdjustClientDelegate> delegate() const;
  HttpRequest formRequest(const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields) const;
  void begin();
  void end();

  const std::string eventsBaseUrl_;
  const std::string appBaseUrl_;
  const std::optional<std::string> deviceId_;
  const std::shared_ptr<HttpClient> http_;
  std::shared_ptr<BatchPoster> events_;
  Executor waits_;  // reads the stored state; sits out the service's "ask again later"

  mutable std::mutex mutex_;  // guards the fields below
  std::condition_variable changed_;
  std::shared_ptr<UserDefaults> defaults_;
  std::optional<AdjustConfig> config_;
  Session session_ = Session::none;
  bool deviceKnown_ = false;  // the service has taken a session of this device, in this run or before
  std::int64_t sessionCount_ = 0;
  std::optional<std::string> adid_;
  std::optional<double> lastSessionAt_;  // seconds since 1970
  bool attributionAsked_ = false;
  std::vector<Value> waiting_;  // events that came before a session
  std::size_t busy_ = 0;
  bool stopping_ = false;
};

}  // namespace zorvan::platform
