/*
 * Registers an installation with a push sender over HTTP and turns the sender's event stream into
 * local deliveries. One worker thread loops: it obtains a token, reports it to the delegate
 * through the main queue, reads events until the stream ends, then waits and goes round again. The
 * token has a lock of its own, apart from the one that guards the channel and the delegate. The
 * worker calls back into the PushMessaging that started it, so the destructor stops it before the
 * members go.
 */
#include "platform/push/PushMessaging.h"

#include <algorithm>

#include "platform/eventstream/ReconnectBackoff.h"
#include "platform/eventstream/StreamWorker.h"
#include "platform/json/BoundedJson.h"
#include "platform/push/RemoteNotificationHandler.h"
#include "platform/runtime/RunLoop.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {
namespace {

// A missing key and a value that is not text both read as empty; the key is checked first because
// indexing a const value needs it to exist.
std::string textOf(const Value& value, const char* key) {
  if (!value.is_object() || !value.contains(key) || !value[key].is_string()) return {};
  return value[key].get<std::string>();
}

}  // namespace

// An alert of "Hi" gives the body "Hi" and no title; an alert of {"title": "A"} gives the title
// "A" and an empty body. Without a usable alert both stay empty, and the notification is still
// returned.
UserNotification notificationFromPayload(const Value& payload, const std::string& identifier) {
  UserNotification notification;
  notification.identifier = identifier;
  notification.content.userInfo = payload.is_object() ? payload : Value::object();
  if (payload.is_object() && payload.contains("aps") && payload["aps"].is_object() && payload["aps"].contains("alert")) {
    const Value& alert = payload["aps"]["alert"];
    if (alert.is_string()) {
      notification.content.body = alert.get<std::string>();
    } else {
      notification.content.title = textOf(alert, "title");
      notification.content.body = textOf(alert, "body");
    }
  }
  return notification;
}

// The registration and the open stream: a thread that lives until stop().
class PushMessaging::Channel : public StreamWorker {
 public:
  using TokenHandler = std::function<void(const std::string& token)>;

  Channel(std::string senderUrl, std::string installationId, std::shared_ptr<UserNotificationCenter> center,
          std::shared_ptr<HttpClient> http, TokenHandler onToken)
      : senderUrl_(std::move(senderUrl)),
        installationId_(std::move(installationId)),
        center_(std::move(center)),
        http_(std::move(http)),
        onToken_(std::move(onToken)) {}

  std::optional<std::string> token() const {
    std::lock_guard lock(tokenMutex_);
    return token_;
  }

 private:
  // Asks the sender for this installation's token.
  std::optional<std::string> registerInstallation() {
    return await<std::string>([&](std::function<void(std::optional<std::string>)> reply) {
      HttpRequest request;
      request.method = "POST";
      request.url = senderUrl_ + "register";
      request.headers = {{"Content-Type", "application/json"}};
      // Bytes in the id that are not valid UTF-8 are replaced; the default handler would throw
      // here.
      request.body = Value{{"installation", installationId_}}.dump(-1, ' ', false, Value::error_handler_t::replace);
      request.acceptableContentTypes = {"application/json"};
      (http_ ? http_ : httpClient())->send(std::move(request), [reply](HttpResult result) {
        std::optional<std::string> token;
        if (const auto* response = std::get_if<HttpResponse>(&result); response && response->status == 200) {
          auto body = parseJson(response->body);
          const std::string text = body ? textOf(*body, "token") : "";
          if (!text.empty()) token = text;
        }
        // Replies on every outcome: a failed request, a status other than 200, and a missing or
        // empty token all give none, which work() takes as a failed registration.
        reply(token);
      });
    });
  }

  void handle(const ServerSentEvent& event) {
    if (event.event != "message") return;
    auto body = parseJson(event.data, nullptr, kMaxEventBytes);
    if (!body || !body->is_object() || !body->contains("payload") || !(*body)["payload"].is_object()) return;
    const Value& payload = (*body)["payload"];
    // Any other kind, a missing one included, takes the data path below. "opened" counts only as a
    // real boolean, so {"opened": "true"} is delivered as not opened.
    if (textOf(*body, "kind") == "notification") {
      const bool opened = body->contains("opened") && (*body)["opened"].is_boolean() && (*body)["opened"].get<bool>();
      center_->deliver(notificationFromPayload(payload, textOf(*body, "id")), opened);
    } else {
      deliverRemoteNotification(payload);
    }
  }

  void work() override {
    ReconnectBackoff backoff;
    while (!stopped()) {
      auto current = token();
      if (!current) {
        current = registerInstallation();
        if (!current) {
          // A failed registration is backed off as a connection that lasted no time, and no stream
          // is opened without a token.
          if (!pause(backoff.after({}))) return;
          continue;
        }
        {
          std::lock_guard lock(tokenMutex_);
          token_ = current;
        }
        // Called after tokenMutex_ is released: the callback takes the owner's mutex_, while
        // PushMessaging::token() takes mutex_ first and tokenMutex_ second, so holding it here
        // could deadlock.
        onToken_(*current);
      }
      auto connection = std::make_shared<EventStreamConnection>(EventStreamConnection::Options{
          senderUrl_ + "events?token=" + percentEncode(*current), {}, std::chrono::seconds(10), kMaxEventBytes});
      const auto openedAt = std::chrono::steady_clock::now();
      auto end = run(connection, [&](const ServerSentEvent& event) { handle(event); });
      if (!end) return;
      // A sender that no longer knows the token wants the installation registered again.
      if (end->status == 404 || end->status == 410) {
        std::lock_guard lock(tokenMutex_);
        // The next pass then registers again and reports the answer, even if it is the same token.
        // After other endings the token is kept and only the stream is reopened.
        token_.reset();
      }
      if (!pause(backoff.after(std::chrono::steady_clock::now() - openedAt))) return;
    }
  }

  const std::string senderUrl_;
  const std::string installationId_;
  const std::shared_ptr<UserNotificationCenter> center_;
  const std::shared_ptr<HttpClient> http_;
  const TokenHandler onToken_;
  mutable std::mutex tokenMutex_;
  std::optional<std::string> token_;
};

PushMessaging::PushMessaging(std::string senderUrl, std::string installationId,
                             std::shared_ptr<UserNotificationCenter> center, std::shared_ptr<HttpClient> http)
    : senderUrl_(std::move(senderUrl)),
      installationId_(std::move(installationId)),
      center_(std::move(center)),
      http_(std::move(http)) {}

PushMessaging::~PushMessaging() { stop(); }

void PushMessaging::setDelegate(const std::shared_ptr<PushMessagingDelegate>& delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

void PushMessaging::registerForRemoteNotifications() {
  std::lock_guard lock(mutex_);
  // stop() leaves channel_ set, so a call after it starts nothing.
  if (channel_ || senderUrl_.empty()) return;
  channel_ = std::make_shared<Channel>(senderUrl_, installationId_, center_, http_, [this](const std::string& token) {
    std::weak_ptr<PushMessagingDelegate> delegate;
    {
      std::lock_guard lock(mutex_);
      delegate = delegate_;
    }
    // The delegate is locked only once the task runs, so one destroyed in the meantime is skipped.
    dispatchMain([delegate, token] {
      if (auto listener = delegate.lock()) listener->didReceiveRegistrationToken(token);
    });
  });
  channel_->start();
}

std::optional<std::string> PushMessaging::token() const {
  std::lock_guard lock(mutex_);
  return channel_ ? channel_->token() : std::nullopt;
}

void PushMessaging::stop() {
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard lock(mutex_);
    // Only the pointer is taken under the lock: the worker may be in the token callback, which
    // needs mutex_ too, and joining it with the lock held would deadlock.
    channel = channel_;
  }
  if (channel) channel->stop();
}

}  // namespace zorvan::platform
