#include "platform/adjust/AdjustClient.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/log/LogSink.h"
#include "platform/runtime/Clock.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {
namespace {

// The service's smallest revenue; a smaller amount would have the whole event refused.
constexpr double kMinRevenue = 0.001;

std::string decimalText(double value) {
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string("0");
}

std::string unixSeconds() {
  return std::to_string(static_cast<std::int64_t>(std::floor(clock()->secondsSince1970())));
}

std::optional<std::string> text(const Value& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<Value> jsonBody(const HttpResult& result, long* status) {
  const auto* response = std::get_if<HttpResponse>(&result);
  *status = response ? response->status : 0;
  if (!response || response->body.size() > 64 * 1024) return std::nullopt;
  Value parsed = Value::parse(response->body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

std::string failureText(const HttpResult& result, const std::optional<Value>& body, long status) {
  if (const auto* failure = std::get_if<HttpFailure>(&result)) return failure->description;
  auto error = body ? text(*body, "error") : std::nullopt;
  return "status " + std::to_string(status) + (error ? ": " + *error : "");
}

}  // namespace

std::optional<AdjustConfig> AdjustConfig::make(const std::string& appToken, const std::string& environment) {
  const bool tokenOk = appToken.size() == 12 && std::all_of(appToken.begin(), appToken.end(), [](char c) {
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                       });
  if (!tokenOk || (environment != kProduction && environment != kSandbox)) return std::nullopt;
  AdjustConfig config;
  config.appToken = appToken;
  config.environment = environment;
  return config;
}

AdjustClient::AdjustClient(std::string eventsBaseUrl, std::string appBaseUrl, std::optional<std::string> deviceId,
                           std::shared_ptr<HttpClient> http)
    : eventsBaseUrl_(std::move(eventsBaseUrl)),
      appBaseUrl_(std::move(appBaseUrl)),
      deviceId_(std::move(deviceId)),
      http_(std::move(http)),
      waits_("zorvan.adjust") {}

AdjustClient::~AdjustClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  waits_.shutdown();
}

void AdjustClient::begin() {
  std::lock_guard lock(mutex_);
  ++busy_;
}

void AdjustClient::end() {
  {
    std::lock_guard lock(mutex_);
    --busy_;
  }
  changed_.notify_all();
}

bool AdjustClient::waitIdle(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [this] { return busy_ == 0; })) return false;
  }
  std::shared_ptr<BatchPoster> events;
  {
    std::lock_guard lock(mutex_);
    events = events_;
  }
  if (!events) return true;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return events->waitIdle(std::max(left, std::chrono::milliseconds(0)));
}

std::shared_ptr<AdjustClientDelegate> AdjustClient::delegate() const {
  std::lock_guard lock(mutex_);
  return config_ ? config_->delegate.lock() : nullptr;
}

std::optional<std::string> AdjustClient::adid() const {
  std::lock_guard lock(mutex_);
  return adid_;
}

std::vector<std::pair<std::string, std::string>> AdjustClient::deviceFields() const {
  std::vector<std::pair<std::string, std::string>> fields{{"s2s", "1"}};
  std::lock_guard lock(mutex_);
  if (config_) {
    fields.emplace_back("app_token", config_->appToken);
    fields.emplace_back("environment", config_->environment);
  }
  if (deviceId_) fields.emplace_back("idfv", *deviceId_);
  if (adid_) fields.emplace_back("adid", *adid_);
  fields.emplace_back("os_name", "ios");
  fields.emplace_back("created_at_unix", unixSeconds());
  return fields;
}

HttpRequest AdjustClient::formRequest(const std::string& url,
                                      const std::vector<std::pair<std::string, std::string>>& fields) const {
  std::string form;
  for (const auto& [name, value] : fields) {
    if (!form.empty()) form += '&';
    form += percentEncodeQueryComponent(name) + "=" + percentEncodeQueryComponent(value);
  }
  HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = std::move(form);
  return request;
}

void AdjustClient::start(const std::optional<AdjustConfig>& config) {
  if (!config) return;
  if (!deviceId_) {
    logSink()->write(LogLevel::error, "Zorvan error: Adjust stays off: the device has no identifier");
    return;
  }
  auto events = std::make_shared<BatchPoster>(
      BatchPoster::Options{"Adjust", 1, kMaxWaiting},
      [url = eventsBaseUrl_ + "event"](const BatchPoster::Items& items) {
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        request.body = items.front()["form"].get<std::string>();
        return request;
      },
      [weakSelf = weak_from_this()](const BatchPoster::Items& items, const HttpResult& result) {
        if (auto self = weakSelf.lock()) self->eventFinished(items.front(), result);
      },
      nullptr, http_);
  {
    std::lock_guard lock(mutex_);
    if (config_) return;  // started once
    config_ = config;
    events_ = std::move(events);
  }
  startSession();
}

void AdjustClient::startSession() {
  {
    std::lock_guard lock(mutex_);
    if (session_ == Session::pending || session_ == Session::tracked) return;
    session_ = Session::pending;
  }
  begin();
  auto client = http_ ? http_ : httpClient();
  client->send(formRequest(appBaseUrl_ + "session", deviceFields()), [weakSelf = weak_from_this()](HttpResult result) {
    if (auto self = weakSelf.lock()) {
      self->sessionFinished(result);
      self->end();
    }
  });
}

void AdjustClient::sessionFinished(const HttpResult& result) {
  long status = 0;
  auto body = jsonBody(result, &status);
  auto adid = body ? text(*body, "adid") : std::nullopt;
  std::vector<Value> waiting;
  std::shared_ptr<BatchPoster> events;
  const bool tracked = status >= 200 && status < 300 && adid;
  {
    std::lock_guard lock(mutex_);
    session_ = tracked ? Session::tracked : Session::failed;
    if (tracked) adid_ = adid;
    waiting.swap(waiting_);
    events = events_;
  }
  if (!tracked) {
    logSink()->write(LogLevel::error, "Zorvan error: Adjust session not tracked (" + failureText(result, body, status) +
                                          ")" + (waiting.empty() ? "" : ", " + std::to_string(waiting.size()) +
                                                                            " waiting events dropped"));
    auto game = delegate();
    for (const auto& item : waiting) {
      if (game) game->adjustEventTrackingFailed(item["event_token"].get<std::string>());
    }
    return;
  }
  for (auto& item : waiting) {
    // The device id is known now.
    item["form"] = item["form"].get<std::string>() + "&adid=" + percentEncodeQueryComponent(*adid);
    events->post(std::move(item));
  }
  askAttribution(0);
}

void AdjustClient::askAttribution(std::size_t asked) {
  std::string query;
  for (const auto& [name, value] : deviceFields()) {
    if (name == "s2s") continue;
    query += query.empty() ? '?' : '&';
    query += percentEncodeQueryComponent(name);
    query += '=';
    query += percentEncodeQueryComponent(value);
  }
  HttpRequest request;
  request.url = appBaseUrl_ + "attribution" + query;
  begin();
  auto client = http_ ? http_ : httpClient();
  client->send(std::move(request), [weakSelf = weak_from_this(), asked](HttpResult result) {
    if (auto self = weakSelf.lock()) {
      self->attributionFinished(result, asked + 1);
      self->end();
    }
  });
}

void AdjustClient::attributionFinished(const HttpResult& result, std::size_t asked) {
  long status = 0;
  auto body = jsonBody(result, &status);
  if (!body || status < 200 || status >= 300) {
    logSink()->write(LogLevel::error, "Zorvan error: Adjust attribution not read (" + failureText(result, body, status) + ")");
    return;
  }
  auto it = body->find("attribution");
  if (it != body->end() && it->is_object()) {
    AdjustAttribution attribution;
    attribution.adid = text(*body, "adid");
    attribution.trackerToken = text(*it, "tracker_token");
    attribution.trackerName = text(*it, "tracker_name");
    attribution.network = text(*it, "network");
    attribution.campaign = text(*it, "campaign");
    attribution.adgroup = text(*it, "adgroup");
    attribution.creative = text(*it, "creative");
    attribution.clickLabel = text(*it, "click_label");
    if (auto game = delegate()) game->adjustAttributionChanged(attribution);
    return;
  }
  auto askIn = body->find("ask_in");
  if (askIn == body->end() || !askIn->is_number_integer() || asked >= kMaxAttributionAsks) return;
  const auto wait = std::clamp(std::chrono::milliseconds(askIn->get<std::int64_t>()), std::chrono::milliseconds(0),
                               std::chrono::milliseconds(kMaxAskIn));
  begin();
  waits_.post([weakSelf = weak_from_this(), wait, asked] {
    auto self = weakSelf.lock();
    if (!self) return;
    bool stopping;
    {
      std::unique_lock lock(self->mutex_);
      stopping = self->changed_.wait_for(lock, wait, [&] { return self->stopping_; });
    }
    if (!stopping) self->askAttribution(asked);
    self->end();
  });
}

void AdjustClient::trackEvent(const AdjustEvent& event) {
  std::vector<std::pair<std::string, std::string>> fields = deviceFields();
  fields.emplace_back("event_token", event.eventToken());
  if (event.revenue() && *event.revenue() >= kMinRevenue) {
    fields.emplace_back("revenue", decimalText(*event.revenue()));
    fields.emplace_back("currency", event.currency());
  }
  if (event.transactionId()) fields.emplace_back("transaction_id", *event.transactionId());
  if (!event.partnerParameters().empty()) {
    Value partner = Value::object();
    for (const auto& [key, value] : event.partnerParameters()) partner[key] = value;
    fields.emplace_back("partner_params", partner.dump(-1, ' ', false, Value::error_handler_t::replace));
  }
  Value item{{"event_token", event.eventToken()}, {"form", formRequest("", fields).body.value_or("")}};
  std::shared_ptr<BatchPoster> events;
  bool needSession = false;
  {
    std::lock_guard lock(mutex_);
    if (!config_ || !events_) return;
    if (session_ != Session::tracked) {
      if (waiting_.size() >= kMaxWaiting) waiting_.erase(waiting_.begin());
      waiting_.push_back(std::move(item));
      needSession = session_ != Session::pending;
    } else {
      events = events_;
    }
  }
  if (events) events->post(std::move(item));
  if (needSession) startSession();
}

void AdjustClient::eventFinished(const Value& item, const HttpResult& result) {
  long status = 0;
  auto body = jsonBody(result, &status);
  auto game = delegate();
  const std::string token = item["event_token"].get<std::string>();
  if (status >= 200 && status < 300) {
    if (game) game->adjustEventTrackingSucceeded(token);
    return;
  }
  logSink()->write(LogLevel::error, "Zorvan error: Adjust refused an event (" + failureText(result, body, status) + ")");
  if (game) game->adjustEventTrackingFailed(token);
}

}  // namespace zorvan::platform
