#include "telemetry/push/ZorvanPushNotification.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {

constexpr const char* kService = "ZorvanPushNotification";

void record(const std::string& operation, const std::string& detail = {}) {
  StandInJournal::record(kService, operation, detail);
}

}  // namespace

void ZorvanPushNotification::didFinishLaunching(platform::Application& application, MessageCallback callback) {
  const bool on = config_->getBool("ZorvanPushNotificationEnabled");
  record("didFinishLaunching", on ? "enabled" : "disabled");
  enabled_.store(on);
  if (!on) return;
  {
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
  }
  pushNotification()->initialize(application, shared_from_this());
  bindToDbWriting();
}

void ZorvanPushNotification::didReceiveRemoteNotification(const Value& payload, FetchCompletion completionHandler) {
  record("didReceiveRemoteNotification");
  if (!enabled()) return;
  pushNotification()->didReceiveRemoteNotification(payload, std::move(completionHandler));
}

void ZorvanPushNotification::bindToDbWriting() { record("bindToDbWriting"); }

void ZorvanPushNotification::writeToDb(const std::string& field, const std::string&) { record("writeToDb", field); }

void ZorvanPushNotification::didRecieveMessage(const std::shared_ptr<ZorvanMessage>& message) {
  record("didRecieveMessage");
  MessageCallback callback;
  {
    std::lock_guard lock(mutex_);
    callback = callback_;
  }
  if (callback) callback(message);
}

void ZorvanPushNotification::didRecieveToken(const std::string& token) {
  record("didRecieveToken");
  std::lock_guard lock(mutex_);
  firebaseToken_ = token;
}

}  // namespace zorvan
