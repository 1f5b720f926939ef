#include "emulator/AdjustService.h"

#include <cctype>
#include <cmath>
#include <optional>

#include "RandomToken.h"

namespace zorvan::emulator {
namespace {

Response failure(int status, const std::string& message) {
  return Response::json(Json{{"error", "Event request failed (" + message + ")"}}, status);
}

// The fields of a form body or query as the service keeps them: an object of decoded texts.
Json formObject(const std::string& form) {
  Json out = Json::object();
  for (auto& [name, value] : formFields(form)) out[name] = std::move(value);
  return out;
}

std::string field(const Json& form, const char* name) { return form.value(name, ""); }

std::optional<std::int64_t> integer(const std::string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return std::stoll(text);
}

}  // namespace

void AdjustService::mount(Routes& routes) {
  routes.add("POST", "/adjust/app/session", [this](const Request& request) {
    Json form = formObject(request.body);
    if (field(form, "s2s") != "1") return failure(400, "Bad event state");
    if (field(form, "app_token") != kAppToken) return failure(404, "App token not found");
    const std::string device = field(form, "idfv");
    if (device.empty()) return failure(400, "Device not found");
    if (field(form, "os_name").empty()) return failure(400, "Bad event state");
    std::lock_guard lock(mutex_);
    sessions_.push_back(form);
    const bool install = !adids_.count(device);
    if (install) adids_[device] = randomToken(32);
    return Response::json(Json{{"app_token", kAppToken},
                               {"adid", adids_[device]},
                               {"timestamp", "2026-12-17T12:00:00.000Z+0000"},
                               {"message", install ? "Install tracked" : "Session tracked"}});
  });

  routes.add("GET", "/adjust/app/attribution", [this](const Request& request) {
    Json query = formObject(request.query);
    if (field(query, "app_token") != kAppToken) return failure(404, "App token not found");
    const std::string device = field(query, "idfv");
    std::lock_guard lock(mutex_);
    auto adid = adids_.find(device);
    if (adid == adids_.end()) return failure(404, "Device not found");
    ++attributionAsks_;
    if (asks_[device]++ < askLater_) return Response::json(Json{{"adid", adid->second}, {"ask_in", askInMs_}});
    return Response::json(Json{{"adid", adid->second}, {"attribution", attribution_}});
  });

  routes.add("POST", "/adjust/s2s/event", [this](const Request& request) {
    Json form = formObject(request.body);
    if (field(form, "s2s") != "1") return failure(400, "Bad event state");
    if (field(form, "app_token").size() != 12) return failure(400, "Invalid app token");
    if (field(form, "app_token") != kAppToken) return failure(404, "App token not found");
    const std::string token = field(form, "event_token");
    if (token.size() != 6) return failure(400, "Invalid event token");
    if (form.contains("partner_params")) {
      Json partner = Json::parse(field(form, "partner_params"), nullptr, false);
      bool flat = partner.is_object();
      if (flat) {
        for (const auto& member : partner) flat = flat && member.is_string();
      }
      if (!flat) return failure(400, "Invalid callback parameters");
      form["partner_params"] = partner;
    }
    if (form.contains("revenue")) {
      const Json amount = Json::parse(field(form, "revenue"), nullptr, false);
      const std::string currency = field(form, "currency");
      const bool currencyOk = currency.size() == 3 && std::isupper(static_cast<unsigned char>(currency[0])) &&
                              std::isupper(static_cast<unsigned char>(currency[1])) &&
                              std::isupper(static_cast<unsigned char>(currency[2]));
      if (!amount.is_number() || amount.get<double>() < 0.001 || amount.get<double>() > 1e11 || !currencyOk) {
        return failure(400, "Invalid revenue");
      }
    }
    const std::string device = field(form, "idfv");
    auto time = integer(field(form, "created_at_unix"));
    std::lock_guard lock(mutex_);
    if (device.empty() || !adids_.count(device)) return failure(404, "Device not found");
    if (form.contains("adid") && field(form, "adid") != adids_[device]) return failure(404, "Device not found");
    if (time) {
      auto& last = lastEventTimes_[device + "/" + token];
      if (*time < last) return failure(400, "Bad event state");
      last = *time;
    }
    events_.push_back(form);
    return Response::json(Json{{"status", "OK"}});
  });
}

Json AdjustService::settings(const std::string& baseUrl) const {
  return Json{{"adjust", baseUrl + "/adjust/s2s/"}, {"adjustApp", baseUrl + "/adjust/app/"}};
}

std::vector<Json> AdjustService::sessions() const {
  std::lock_guard lock(mutex_);
  return sessions_;
}

std::vector<Json> AdjustService::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

int AdjustService::attributionAsks() const {
  std::lock_guard lock(mutex_);
  return attributionAsks_;
}

void AdjustService::setAttribution(Json attribution, int askLater, int askInMs) {
  std::lock_guard lock(mutex_);
  attribution_ = std::move(attribution);
  askLater_ = askLater;
  askInMs_ = askInMs;
}

void AdjustService::clear() {
  std::lock_guard lock(mutex_);
  sessions_.clear();
  events_.clear();
}

}  // namespace zorvan::emulator
