/*
 * Answers TikTok event tracking requests locally and keeps the accepted events in memory. A
 * request passes the token check, then the checks of the body and of every event, and only then
 * takes the lock, where it is counted, possibly refused by a planned answer, and stored. The
 * handler and the accessors share the counters and the event list under one mutex, and events()
 * hands out a copy.
 */
#include "emulator/TiktokService.h"

#include <algorithm>

#include "JsonFields.h"
#include "RandomToken.h"

namespace zorvan::emulator {
namespace {

// Successes and errors share this shape, so a client tells them apart by "code", where 0 means
// accepted. Each answer gets a fresh request_id.
Response envelope(std::int64_t code, const std::string& message) {
  return Response::json(Json{{"code", code}, {"message", message}, {"request_id", randomToken(20)}, {"data", Json::object()}});
}

// The standard properties have their types: "value" a number, "currency" an ISO 4217 code.
std::optional<std::string> propertiesProblem(const Json& item) {
  auto properties = item.find("properties");
  // Properties are optional, and so are both fields below; they are checked only when present.
  if (properties == item.end()) return std::nullopt;
  if (!properties->is_object()) return "properties must be an object";
  if (auto value = properties->find("value"); value != properties->end() && !value->is_number()) {
    return "properties.value must be a number";
  }
  if (auto currency = properties->find("currency"); currency != properties->end()) {
    // The type test comes first because get_ref throws on a value that is no string. Only the form
    // is checked: "USD" passes, "usd" and "US" do not.
    const bool code = currency->is_string() && currency->get_ref<const std::string&>().size() == 3 &&
                      std::all_of(currency->get_ref<const std::string&>().begin(),
                                  currency->get_ref<const std::string&>().end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!code) return "properties.currency must be an ISO 4217 code";
  }
  return std::nullopt;
}

}  // namespace

void TiktokService::mount(Routes& routes) {
  routes.add("POST", "/tiktok/open_api/v1.3/event/track/", [this](const Request& request) {
    if (request.header("Access-Token") != kAccessToken) {
      return envelope(40105, "Access token is incorrect or has been revoked.");
    }
    auto body = request.json();
    if (!body || !body->is_object()) return envelope(40002, "the body is no JSON object");
    if (body->value("event_source", "") != "app") return envelope(40002, "event_source must be app");
    if (body->value("event_source_id", "") != kTiktokAppId) return envelope(40002, "unknown event_source_id");
    auto data = body->find("data");
    if (data == body->end() || !data->is_array() || data->empty() || data->size() > 1000) {
      return envelope(40002, "data must hold 1 to 1000 events");
    }
    // The whole batch is checked before anything is stored, so one bad event refuses all of them
    // and the request is not counted.
    for (const auto& item : *data) {
      if (!item.is_object() || !textField(item, "event")) return envelope(40002, "an event has no name");
      if (!item.contains("event_time") || !item["event_time"].is_number_integer()) {
        return envelope(40002, "event_time must be an integer of seconds");
      }
      auto app = item.find("app");
      if (app == item.end() || !app->is_object() || !textField(*app, "app_id")) return envelope(40002, "app.app_id is required");
      if (auto refusal = propertiesProblem(item)) return envelope(40002, *refusal);
    }
    std::lock_guard lock(mutex_);
    ++requests_;
    // A planned refusal comes after the count and before the event ids are recorded. A client can
    // therefore resend the same batch later without its events being taken for duplicates.
    if (refusal_ && refusals_ > 0) {
      --refusals_;
      return envelope(refusal_->first, refusal_->second);
    }
    for (auto item : *data) {
      // A repeated event_id is skipped silently and the answer is still OK; events without an id
      // are always stored. Ids a, a and none leave two events.
      if (auto id = textField(item, "event_id"); id && !eventIds_.insert(*id).second) continue;
      item["event_source_id"] = (*body)["event_source_id"];
      events_.push_back(std::move(item));
    }
    return envelope(0, "OK");
  });
}

Json TiktokService::settings(const std::string& baseUrl) const { return Json{{"tiktok", baseUrl + "/tiktok/"}}; }

std::vector<Json> TiktokService::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

int TiktokService::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// The next given number of well-formed requests get this code and message. A later call replaces
// the plan, and zero times ends it.
void TiktokService::refuse(std::int64_t code, const std::string& message, int times) {
  std::lock_guard lock(mutex_);
  refusal_ = std::make_pair(code, message);
  refusals_ = times;
}

void TiktokService::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
  requests_ = 0;
}

}  // namespace zorvan::emulator
