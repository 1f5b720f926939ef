/*
 * Registers installations for push, and delivers messages to them over server-sent event streams.
 * A client first posts its installation to get a token and then opens a stream with that token;
 * send() publishes to an open stream or holds the message until one is opened. The mutex covers
 * both the held messages and the decision between these two ways, while the hub keeps the
 * subscribers. The permission request is separate: it counts prompts and answers with whatever was
 * set.
 */
#include "emulator/PushSenderService.h"

#include <algorithm>

#include "RandomToken.h"

namespace zorvan::emulator {

void PushSenderService::mount(Routes& routes) {
  routes.add("POST", "/push/register", [this](const Request& request) { return registration(request); });
  routes.add("GET", "/push/events", [this](const Request& request) { return stream(request); });
  routes.add("GET", "/push/permission", [this](const Request&) {
    std::lock_guard lock(mutex_);
    ++prompts_;
    // A set error wins over the granted flag, and the prompt is counted in either case.
    if (permissionError_) return Response::json(Json{{"error", *permissionError_}});
    return Response::json(Json{{"granted", granted_}});
  });
}

Json PushSenderService::settings(const std::string& baseUrl) const { return Json{{"pushSender", baseUrl + "/push/"}}; }

void PushSenderService::serving(bool on) { hub_.setOpen(on); }

Response PushSenderService::registration(const Request& request) {
  auto body = request.json();
  if (!body || !body->is_object() || !body->contains("installation") || !(*body)["installation"].is_string() ||
      (*body)["installation"].get<std::string>().empty()) {
    return Response::json(Json{{"error", "missing installation"}}, 400);
  }
  const std::string installation = (*body)["installation"].get<std::string>();
  std::lock_guard lock(mutex_);
  ++registrations_;
  // emplace() changes nothing for a known installation, so registering again returns the same
  // token, while registrations_ counts each valid request.
  auto [it, added] = tokenByInstallation_.emplace(installation, std::string());
  if (added) {
    // An installation shorter than 11 characters is used whole, as substr() stops at its end.
    it->second = installation.substr(0, 11) + ":APA91b" + randomToken(40);
    tokens_.push_back(it->second);
  }
  return Response::json(Json{{"token", it->second}});
}

Response PushSenderService::stream(const Request& request) {
  auto token = request.queryItem("token");
  std::vector<std::string> held;
  std::shared_ptr<EventHub::Subscriber> subscriber;
  {
    // Taking the held messages and subscribing as one step: a message sent meanwhile is either
    // held and taken here, or published to this subscriber.
    std::lock_guard lock(mutex_);
    if (!token || std::find(tokens_.begin(), tokens_.end(), *token) == tokens_.end()) {
      return Response::json(Json{{"error", "unknown registration token"}}, 404);
    }
    // operator[] makes an empty list when nothing was held. The entry is erased afterwards, so a
    // second stream doesn't get the same messages again.
    held = std::move(held_[*token]);
    held_.erase(*token);
    subscriber = hub_.subscribe(*token, std::move(held));
  }
  Response response(200, "text/event-stream");
  // The lambda shares ownership of the subscriber, which therefore lives as long as the response's
  // stream function.
  response.stream = [this, subscriber](const StreamWriter& write) {
    // Frequent keep-alives: a client that went away is noticed, and its messages held, within a second.
    hub_.pump(subscriber, write, "event: keep-alive\ndata: null\n\n", std::chrono::seconds(1));
  };
  return response;
}

std::string PushSenderService::messageEvent(const std::string& id, const Json& payload, Kind kind, bool opened) {
  const Json body{{"id", id}, {"kind", kind == Kind::notification ? "notification" : "data"}, {"payload", payload},
                  {"opened", opened}};
  // dump() without indentation writes no line breaks, so one data line holds the whole body, and
  // the blank line ends the event.
  return "event: message\ndata: " + body.dump() + "\n\n";
}

// Returns the message's id, or nullopt for a token that registration() never issued.
std::optional<std::string> PushSenderService::send(const std::string& token, Json payload, Kind kind) {
  std::lock_guard lock(mutex_);
  if (std::find(tokens_.begin(), tokens_.end(), token) == tokens_.end()) return std::nullopt;
  const std::string id = std::to_string(nextMessageId_++);
  if (!payload.is_object()) payload = Json::object();
  // A message id given in the payload is kept, and the returned id is still the service's own
  // number.
  if (!payload.contains("gcm.message_id")) payload["gcm.message_id"] = id;
  // mutex_ stays held from this count to the publish or the hold, so stream() can't take the held
  // messages and subscribe in between, which would leave this one waiting for the next stream.
  if (hub_.count([&](const std::string& key) { return key == token; }) > 0) {
    const std::string event = messageEvent(id, payload, kind, false);
    hub_.publish([&](const std::string& key) -> std::optional<std::string> {
      if (key != token) return std::nullopt;
      return event;
    });
  } else {
    // A held message is marked as opened, one sent to a connected client is not.
    held_[token].push_back(messageEvent(id, payload, kind, true));
  }
  return id;
}

std::vector<std::string> PushSenderService::tokens() const {
  std::lock_guard lock(mutex_);
  return tokens_;
}

bool PushSenderService::connected(const std::string& token) const {
  return hub_.count([&](const std::string& key) { return key == token; }) > 0;
}

int PushSenderService::registrationCount() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

// Also drops a set error, which would otherwise keep hiding the new answer.
void PushSenderService::setPermission(bool granted) {
  std::lock_guard lock(mutex_);
  granted_ = granted;
  permissionError_.reset();
}

void PushSenderService::setPermissionError(std::optional<std::string> description) {
  std::lock_guard lock(mutex_);
  permissionError_ = std::move(description);
}

int PushSenderService::permissionPrompts() const {
  std::lock_guard lock(mutex_);
  return prompts_;
}

}  // namespace zorvan::emulator
