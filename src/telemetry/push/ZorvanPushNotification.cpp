#include "telemetry/push/ZorvanPushNotification.h"

namespace zorvan {

void ZorvanPushNotification::didFinishLaunching(platform::Application& application, MessageCallback callback) {
  const bool on = config_->getBool("ZorvanPushNotificationEnabled");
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
  if (!enabled()) {
    // The system waits for every completion it hands out.
    if (completionHandler) completionHandler(platform::BackgroundFetchResult::noData);
    return;
  }
  pushNotification()->didReceiveRemoteNotification(payload, std::move(completionHandler));
}

void ZorvanPushNotification::bindToDbWriting() {
  auto token = firebaseToken();
  if (!token) return;
  auto account = auth_->getAccount();
  if (!account) return;
  writeToDb(std::to_string(account->userGameId()), *token);
}

void ZorvanPushNotification::didSignIn(const ZorvanAccountData& account) {
  if (!enabled()) return;
  if (auto token = firebaseToken()) writeToDb(std::to_string(account.userGameId()), *token);
}

// The database skips a value already written at that location, so the token goes once.
void ZorvanPushNotification::writeToDb(const std::string& field, const std::string& token) {
  db_->writeString(token, kTokensTable, field);
}

void ZorvanPushNotification::didRecieveMessage(const std::shared_ptr<ZorvanMessage>& message) {
  MessageCallback callback;
  {
    std::lock_guard lock(mutex_);
    callback = callback_;
  }
  if (callback) callback(message);
}

void ZorvanPushNotification::didRecieveToken(const std::string& token) {
  {
    std::lock_guard lock(mutex_);
    firebaseToken_ = token;
  }
  // A token that arrives after the start is written as soon as an account is known.
  bindToDbWriting();
}

std::optional<std::string> ZorvanPushNotification::firebaseToken() const {
  std::lock_guard lock(mutex_);
  return firebaseToken_;
}

}  // namespace zorvan
