#include "platform/push/PushMessaging.h"

#include <condition_variable>
#include <thread>

#include "platform/eventstream/EventStream.h"
#include "platform/json/BoundedJson.h"
#include "platform/push/RemoteNotificationHandler.h"
#include "platform/runtime/RunLoop.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {
namespace {

std::string textOf(const Value& value, const char* key) {
  if (!value.is_object() || !value.contains(key) || !value[key].is_string()) return {};
  return value[key].get<std::string>();
}

}  // namespace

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
class PushMessaging::Channel : public std::enable_shared_from_this<Channel> {
 public:
  using TokenHandler = std::function<void(const std::string& token)>;

  Channel(std::string senderUrl, std::string installationId, std::shared_ptr<UserNotificationCenter> center,
          std::shared_ptr<HttpClient> http, TokenHandler onToken)
      : senderUrl_(std::move(senderUrl)),
        installationId_(std::move(installationId)),
        center_(std::move(center)),
        http_(std::move(http)),
        onToken_(std::move(onToken)) {}

  void start() {
    thread_ = std::thread([self = shared_from_this()] { self->work(); });
  }

  void stop() {
    std::shared_ptr<EventStreamConnection> connection;
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      connection = connection_;
    }
    wake_.notify_all();
    if (connection) connection->cancel();
    if (thread_.joinable()) {
      if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
      } else {
        thread_.join();
      }
    }
  }

  std::optional<std::string> token() const {
    std::lock_guard lock(mutex_);
    return token_;
  }

 private:
  bool stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

  bool pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, delay, [&] { return stopped_; });
    return !stopped_;
  }

  // Asks the sender for this installation's token; waits for the answer unless stopped meanwhile.
  std::optional<std::string> registerInstallation() {
    struct Answer {
      std::mutex mutex;
      std::condition_variable done;
      bool answered = false;
      std::optional<std::string> token;
    };
    auto answer = std::make_shared<Answer>();
    HttpRequest request;
    request.method = "POST";
    request.url = senderUrl_ + "register";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = Value{{"installation", installationId_}}.dump();
    request.acceptableContentTypes = {"application/json"};
    (http_ ? http_ : httpClient())->send(std::move(request), [answer](HttpResult result) {
      std::optional<std::string> token;
      if (const auto* response = std::get_if<HttpResponse>(&result); response && response->status == 200) {
        auto body = parseJson(response->body);
        if (body) {
          auto text = textOf(*body, "token");
          if (!text.empty()) token = text;
        }
      }
      std::lock_guard lock(answer->mutex);
      answer->token = token;
      answer->answered = true;
      answer->done.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    while (!answer->answered) {
      answer->done.wait_for(lock, std::chrono::milliseconds(200));
      if (!answer->answered && stopped()) return std::nullopt;
    }
    return answer->token;
  }

  void handle(const ServerSentEvent& event) {
    if (event.event != "message") return;
    auto body = parseJson(event.data, nullptr, kMaxEventBytes);
    if (!body || !body->is_object() || !body->contains("payload") || !(*body)["payload"].is_object()) return;
    const Value& payload = (*body)["payload"];
    if (textOf(*body, "kind") == "notification") {
      const bool opened = body->contains("opened") && (*body)["opened"].is_boolean() && (*body)["opened"].get<bool>();
      center_->deliver(notificationFromPayload(payload, textOf(*body, "id")), opened);
    } else {
      deliverRemoteNotification(payload);
    }
  }

  void work() {
    std::chrono::milliseconds backoff{500};
    while (!stopped()) {
      auto current = token();
      if (!current) {
        current = registerInstallation();
        if (!current) {
          if (!pause(backoff)) return;
          backoff = std::min(backoff * 2, std::chrono::milliseconds(30'000));
          continue;
        }
        {
          std::lock_guard lock(mutex_);
          token_ = current;
        }
        onToken_(*current);
      }
      auto connection = std::make_shared<EventStreamConnection>(EventStreamConnection::Options{
          senderUrl_ + "events?token=" + percentEncode(*current), {}, std::chrono::seconds(10), kMaxEventBytes});
      {
        std::lock_guard lock(mutex_);
        if (stopped_) return;
        connection_ = connection;
      }
      auto end = connection->run([&](const ServerSentEvent& event) {
        handle(event);
        backoff = std::chrono::milliseconds(500);
      });
      {
        std::lock_guard lock(mutex_);
        connection_.reset();
        // A sender that no longer knows the token wants the installation registered again.
        if (end.status == 404 || end.status == 410) token_.reset();
      }
      if (!pause(backoff)) return;
      backoff = std::min(backoff * 2, std::chrono::milliseconds(30'000));
    }
  }

  const std::string senderUrl_;
  const std::string installationId_;
  const std::shared_ptr<UserNotificationCenter> center_;
  const std::shared_ptr<HttpClient> http_;
  const TokenHandler onToken_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  std::optional<std::string> token_;
  std::shared_ptr<EventStreamConnection> connection_;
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
  if (channel_ || senderUrl_.empty()) return;
  channel_ = std::make_shared<Channel>(senderUrl_, installationId_, center_, http_, [this](const std::string& token) {
    std::weak_ptr<PushMessagingDelegate> delegate;
    {
      std::lock_guard lock(mutex_);
      delegate = delegate_;
    }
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
    channel = channel_;
  }
  if (channel) channel->stop();
}

}  // namespace zorvan::platform
