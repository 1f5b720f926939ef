/*
 * Settles the notification permission and hands notifications to the delegate on the main queue. A
 * request uses the decision stored in the user defaults, else the prompt's fixed answer, and asks
 * the permission service over HTTP when there is neither. Tasks and callbacks capture the defaults
 * or a weak pointer rather than the centre itself, so the centre may be released while they are
 * pending. The mutex guards only the delegate; the other members are const.
 */
#include "platform/push/UserNotificationCenter.h"

#include <cstdlib>

#include "platform/json/BoundedJson.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/ProcessInstance.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan::platform {
namespace {

ProcessInstance<UserNotificationCenter>& instance() {
  static auto* process = new ProcessInstance<UserNotificationCenter>([] {
    return std::make_shared<UserNotificationCenter>(standardUserDefaults(), UserNotificationCenter::promptFromEnvironment());
  });
  return *process;
}

Error permissionError(const std::string& description) {
  return Error(UserNotificationCenter::kErrorDomain, 1, Value{{"NSLocalizedDescription", description}});
}

}  // namespace

UserNotificationCenter::UserNotificationCenter(std::shared_ptr<UserDefaults> defaults, Prompt prompt,
                                               std::shared_ptr<HttpClient> http)
    : defaults_(std::move(defaults)), prompt_(std::move(prompt)), http_(std::move(http)) {}

UserNotificationCenter::Prompt UserNotificationCenter::promptFromEnvironment() {
  Prompt prompt;
  const char* answer = std::getenv("ZORVAN_PUSH_PERMISSION");
  if (!answer || !*answer) return prompt;
  const std::string text = answer;
  if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) {
    prompt.url = text;
  } else {
    prompt.granted = text != "denied";
  }
  return prompt;
}

void UserNotificationCenter::setDelegate(const std::shared_ptr<UserNotificationCenterDelegate>& delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

std::shared_ptr<UserNotificationCenterDelegate> UserNotificationCenter::delegate() const {
  std::lock_guard lock(mutex_);
  // Gives null once the delegate is gone; otherwise the returned pointer keeps it alive while the
  // caller uses it.
  return delegate_.lock();
}

std::optional<bool> UserNotificationCenter::authorization() const {
  auto stored = defaults_->object(kDecisionKey);
  // A stored value of another type counts as undecided, so the next request settles it anew.
  if (!stored || !stored->is_boolean()) return std::nullopt;
  return stored->get<bool>();
}

void UserNotificationCenter::requestAuthorization(unsigned, AuthorizationCompletion completion) {
  auto decided = authorization();
  if (decided || prompt_.url.empty()) {
    const bool granted = decided.value_or(prompt_.granted);
    globalExecutor().post([defaults = defaults_, granted, completion = std::move(completion)] {
      // A fixed answer is stored as well, so it outlasts a change of the setting: after a first
      // request under "denied", a later run with "granted" still answers false.
      defaults->set(kDecisionKey, granted);
      if (completion) completion(granted, std::nullopt);
    });
    return;
  }
  HttpRequest request;
  request.url = prompt_.url;
  request.acceptableContentTypes = {"application/json"};
  auto http = http_ ? http_ : httpClient();
  http->send(std::move(request), [defaults = defaults_, completion = std::move(completion)](HttpResult result) {
    const auto* response = std::get_if<HttpResponse>(&result);
    // A failed request, a status other than 200 and unreadable JSON all end as an empty body,
    // handled as one case below.
    auto body = response && response->status == 200 ? parseJson(response->body) : std::nullopt;
    if (!body || !body->is_object()) {
      // No answer from the player leaves the decision open.
      if (completion) completion(false, permissionError("the permission prompt got no answer"));
      return;
    }
    // An error outranks a grant: {"granted": true, "error": "busy"} reports false with "busy" and
    // stores nothing, so the next request asks again.
    if (body->contains("error") && (*body)["error"].is_string()) {
      if (completion) completion(false, permissionError((*body)["error"].get<std::string>()));
      return;
    }
    const bool granted = body->value("granted", false);
    defaults->set(kDecisionKey, granted);
    if (completion) completion(granted, std::nullopt);
  });
}

void UserNotificationCenter::deliver(UserNotification notification, bool opened) {
  dispatchMain([weakSelf = weak_from_this(), notification = std::move(notification), opened] {
    auto self = weakSelf.lock();
    // Looked up when the task runs, so a delegate set after deliver() but before then still gets
    // the notification.
    auto delegate = self ? self->delegate() : nullptr;
    if (!delegate) return;
    if (opened) {
      delegate->didReceive(*self, UserNotificationResponse{notification}, [] {});
    } else {
      delegate->willPresent(*self, notification, [](unsigned) {});
    }
  });
}

std::shared_ptr<UserNotificationCenter> userNotificationCenter() { return instance().get(); }
void setUserNotificationCenter(std::shared_ptr<UserNotificationCenter> center) { instance().set(std::move(center)); }

}  // namespace zorvan::platform
