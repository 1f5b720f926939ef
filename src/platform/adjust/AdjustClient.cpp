/*
 * Sends sessions, events and attribution queries, with one session state deciding when events may
 * leave. start posts resume, which sends a session or releases the queue; sessionFinished settles
 * the state, and trackEvent either queues an item or hands it to the poster, whose answers reach
 * eventFinished. The mutex guards the shared state and is let go before requests, log lines, store
 * writes and delegate calls. Asynchronous steps outside the poster are counted with begin and end,
 * which is what waitIdle waits on.
 */
#include "platform/adjust/AdjustClient.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cmath>

#include "platform/log/LogSink.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Executor.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {
namespace {

// The service's smallest revenue; a smaller amount would have the whole event refused.
constexpr double kMinRevenue = 0.001;

// to_chars gives the shortest text that reads back as the same value, with a point in any locale:
// 0.99 stays "0.99".
std::string decimalText(double value) {
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string("0");
}

// Floor, not truncation, so times before 1970 round down too: -0.5 gives -1.
std::int64_t wholeSeconds(double secondsSince1970) { return static_cast<std::int64_t>(std::floor(secondsSince1970)); }

// An empty string counts as absent, so an empty "adid" in an answer cannot replace a known one.
std::optional<std::string> text(const Value& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// The status is set even when no body comes back; it is 0 when there was no response, which fails
// every 2xx check.
std::optional<Value> jsonBody(const HttpResult& result, long* status) {
  const auto* response = std::get_if<HttpResponse>(&result);
  *status = response ? response->status : 0;
  // A body over 65536 bytes is not parsed, but its status still counts: a 2xx with such a body is
  // a success.
  if (!response || response->body.size() > 64 * 1024) return std::nullopt;
  // The false turns exceptions off, so malformed JSON comes back as a discarded value.
  Value parsed = Value::parse(response->body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// Prefers the transport's own description, then the status with "error" or else "message": 403
// with {"error":"x"} gives "status 403: x".
std::string failureText(const HttpResult& result, const std::optional<Value>& body, long status) {
  if (const auto* failure = std::get_if<HttpFailure>(&result)) return failure->description;
  auto error = body ? text(*body, "error") : std::nullopt;
  if (!error && body) error = text(*body, "message");
  return "status " + std::to_string(status) + (error ? ": " + *error : "");
}

// The service answers some refusals with a 2xx status (a missing S2S token, for one): only a 2xx
// without an error is a success.
bool succeeded(const std::optional<Value>& body, long status) {
  // The presence of the key is enough, even with a null or empty value; without a readable body
  // the status alone decides.
  return status >= 200 && status < 300 && !(body && body->contains("error"));
}

// The refusal of a session inside the interval after the device's last one: the device is known.
// Its text is in "error" or in "message", at whatever status the service chose.
bool tooFrequent(const std::optional<Value>& body) {
  if (!body) return false;
  for (const char* key : {"error", "message"}) {
    auto said = text(*body, key);
    if (!said) continue;
    std::string lower = *said;
    // tolower is defined only for unsigned char values and EOF, and UTF-8 bytes may be negative as
    // plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("too frequent") != std::string::npos || lower.find("min interval") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::optional<AdjustConfig> AdjustConfig::make(const std::string& appToken, const std::string& environment) {
  // Explicit ranges keep the check to ASCII whatever the locale.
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
                           std::shared_ptr<HttpClient> http, std::shared_ptr<UserDefaults> defaults)
    : eventsBaseUrl_(std::move(eventsBaseUrl)),
      appBaseUrl_(std::move(appBaseUrl)),
      deviceId_(std::move(deviceId)),
      http_(std::move(http)),
      waits_("zorvan.adjust"),
      defaults_(std::move(defaults)) {}

// Looks the standard defaults up on first use. The lookup runs without the lock, so two threads
// may both do it; the first to store wins and both return that object.
std::shared_ptr<UserDefaults> AdjustClient::defaults() {
  {
    std::lock_guard lock(mutex_);
    if (defaults_) return defaults_;
  }
  auto standard = standardUserDefaults();
  std::lock_guard lock(mutex_);
  if (!defaults_) defaults_ = std::move(standard);
  return defaults_;
}

AdjustClient::~AdjustClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  waits_.shutdown();
}

// Raised before work is posted or sent. A callback calls end only after its follow-up work has
// called begin, so the count does not touch zero in the middle of a chain.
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

// One deadline covers both waits: the client's own steps first, since they may post events, then
// the poster. With 1000 ms, steps that take 300 leave the poster 700.
bool AdjustClient::waitIdle(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [this] { return busy_ == 0; })) return false;
  }
  // The poster is waited on without the lock, because its results reach eventFinished, which takes
  // the mutex through delegate().
  std::shared_ptr<BatchPoster> events;
  {
    std::lock_guard lock(mutex_);
    events = events_;
  }
  if (!events) return true;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return events->waitIdle(std::max(left, std::chrono::milliseconds(0)));
}

// Null before start and once the delegate's owner has let it go. Takes the mutex, so it must be
// called without it.
std::shared_ptr<AdjustClientDelegate> AdjustClient::delegate() const {
  std::lock_guard lock(mutex_);
  return config_ ? config_->delegate.lock() : nullptr;
}

std::optional<std::string> AdjustClient::adid() const {
  std::lock_guard lock(mutex_);
  return adid_;
}

// Takes the mutex itself, so callers must not hold it. The adid is added only once known;
// trackEvent looks for it in the result to tell whether releaseWaiting has to add it later.
std::vector<std::pair<std::string, std::string>> AdjustClient::deviceFields(double at) const {
  std::vector<std::pair<std::string, std::string>> fields{{"s2s", "1"}};
  std::lock_guard lock(mutex_);
  if (config_) {
    fields.emplace_back("app_token", config_->appToken);
    fields.emplace_back("environment", config_->environment);
  }
  if (deviceId_) fields.emplace_back("idfv", *deviceId_);
  if (adid_) fields.emplace_back("adid", *adid_);
  fields.emplace_back("os_name", "ios");
  fields.emplace_back("created_at_unix", std::to_string(wholeSeconds(at)));
  return fields;
}

// Takes the configuration as an argument so that start can build the headers before config_ is
// set.
std::vector<std::pair<std::string, std::string>> AdjustClient::s2sHeaders(const AdjustConfig& config) {
  std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/x-www-form-urlencoded"}};
  if (config.s2sToken) headers.emplace_back("Authorization", "Bearer " + *config.s2sToken);
  return headers;
}

// Joins the fields as encoded pairs: a=1 and b="x&y" give a=1&b=x%26y. The headers depend on
// config_, so before start there are none.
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
  {
    std::lock_guard lock(mutex_);
    if (config_) request.headers = s2sHeaders(*config_);
  }
  request.body = std::move(form);
  return request;
}

void AdjustClient::start(const std::optional<AdjustConfig>& config) {
  if (!config) return;
  if (!deviceId_) {
    logSink()->write(LogLevel::error, "Zorvan error: Adjust stays off: the device has no identifier");
    return;
  }
  // Each request carries one event, so both callbacks read only the front item. The url and
  // headers are captured, so building a request needs neither the lock nor a live client. A second
  // start builds a poster too, and drops it at the check below.
  auto events = std::make_shared<BatchPoster>(
      BatchPoster::Options{"Adjust", 1, kMaxWaiting},
      [url = eventsBaseUrl_ + "event", headers = s2sHeaders(*config)](const BatchPoster::Items& items) {
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = headers;
        request.body = items.front()["form"].get<std::string>();
        return request;
      },
      [weakSelf = weak_from_this()](const BatchPoster::Items& items, const HttpResult& result) {
        auto self = weakSelf.lock();
        // With the client gone there is nobody to report to, and the item counts as done.
        return self ? self->eventFinished(items.front(), result) : BatchPoster::Outcome::done();
      },
      nullptr, http_);
  {
    std::lock_guard lock(mutex_);
    if (config_) return;  // started once
    config_ = config;
    events_ = std::move(events);
    session_ = Session::pending;  // events wait until the stored state is read
  }
  // What earlier launches kept is read off the caller's thread.
  begin();
  waits_.post([weakSelf = weak_from_this()] {
    if (auto self = weakSelf.lock()) {
      self->resume();
      self->end();
    }
  });
}

void AdjustClient::resume() {
  // Fetched and read before the lock is taken, since defaults() locks the same mutex.
  auto store = defaults();
  const auto adid = store->object(kAdidKey);
  const auto count = store->object(kSessionCountKey);
  const auto last = store->object(kLastSessionTimeKey);
  bool due = true;
  {
    std::lock_guard lock(mutex_);
    if (adid && adid->is_string() && !adid->get_ref<const std::string&>().empty()) adid_ = adid->get<std::string>();
    // A stored value of the wrong kind is ignored, and a negative count reads as 0, so the next
    // session is number 1.
    if (count && count->is_number_integer()) sessionCount_ = std::max<std::int64_t>(count->get<std::int64_t>(), 0);
    if (last && last->is_number()) lastSessionAt_ = last->get<double>();
    // A session taken once, with or without an id in its answer, makes the device known for good.
    deviceKnown_ = adid_ || sessionCount_ > 0 || lastSessionAt_;
    // A device known only by its id or count has no last time, which also makes a session due.
    due = !deviceKnown_ || sessionDueLocked(clock()->secondsSince1970());
  }
  if (due) {
    sendSession();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Set before the queue is released: once the state is tracked, another session may finish and
    // would otherwise ask a second time.
    attributionAsked_ = true;
  }
  releaseWaiting();
  askAttribution(0);
}

// The caller holds the mutex. The limit is inclusive: with the interval of 1800 seconds, 1799 is
// too early and 1800 is due.
bool AdjustClient::sessionDueLocked(double now) const {
  if (!lastSessionAt_) return true;
  const double since = now - *lastSessionAt_;
  // A clock set back since then says nothing: the session goes.
  return since < 0 || since >= std::chrono::duration<double>(kSessionInterval).count();
}

void AdjustClient::startSession() {
  {
    std::lock_guard lock(mutex_);
    // The check and the move to pending share one lock, so of several callers only one sends the
    // session.
    if (session_ != Session::failed) return;
    session_ = Session::pending;
  }
  sendSession();
}

void AdjustClient::resumeFromBackground() {
  {
    std::lock_guard lock(mutex_);
    // Not started, still reading the stored state, or a session out: nothing to add.
    if (!config_ || (session_ != Session::tracked && session_ != Session::failed)) return;
    // A tracked session must be due again; a failed one is retried whatever the time.
    if (session_ == Session::tracked && !sessionDueLocked(clock()->secondsSince1970())) return;
    // Set before the task is posted, so a second return from the background adds nothing and new
    // events queue until the session is settled.
    session_ = Session::pending;
  }
  // The request is made off the caller's (the game's) thread.
  begin();
  globalExecutor().post([weakSelf = weak_from_this()] {
    if (auto self = weakSelf.lock()) {
      self->sendSession();
      self->end();
    }
  });
}

// Takes only what is still queued; events already with the poster are not touched. The lock is
// released first because delegate() takes it.
void AdjustClient::handBackWaitingEvents() {
  std::vector<Value> notSent;
  {
    std::lock_guard lock(mutex_);
    for (auto& item : waiting_) notSent.push_back(std::move(item["tag"]));
    waiting_.clear();
  }
  if (auto game = delegate(); game && !notSent.empty()) game->adjustEventsNotSent(notSent);
}

// The number sent is one above the stored count, which moves only when the session is taken: with
// 4 stored, 5 goes out, and after a refusal the next try is 5 again.
void AdjustClient::sendSession() {
  const double sentAt = clock()->secondsSince1970();
  std::int64_t count = 0;
  {
    std::lock_guard lock(mutex_);
    count = sessionCount_ + 1;
  }
  auto fields = deviceFields(sentAt);
  fields.emplace_back("session_count", std::to_string(count));
  begin();
  auto client = http_ ? http_ : httpClient();
  client->send(formRequest(eventsBaseUrl_ + "session", fields),
               [weakSelf = weak_from_this(), sentAt, count](HttpResult result) {
                 if (auto self = weakSelf.lock()) {
                   self->sessionFinished(result, sentAt, count);
                   self->end();
                 }
               });
}

// Settles the state in one locked step, then writes the store, logs, and either hands the waiting
// events back or releases them.
void AdjustClient::sessionFinished(const HttpResult& result, double sentAt, std::int64_t count) {
  long status = 0;
  auto body = jsonBody(result, &status);
  // The documented answer has no body at all; some give {"status":"OK"}, others an adid.
  const bool tracked = succeeded(body, status);
  const auto adid = tracked && body ? text(*body, "adid") : std::nullopt;
  const bool refusedAsTooFrequent = !tracked && tooFrequent(body);
  bool known = false;
  bool ask = false;
  std::vector<Value> notSent;
  {
    std::lock_guard lock(mutex_);
    if (tracked) {
      // An answer without an id keeps the earlier one.
      if (adid) adid_ = adid;
      sessionCount_ = count;
    }
    // A refused session proves one inside the interval before this one: the next is due from here.
    if (tracked || refusedAsTooFrequent) lastSessionAt_ = sentAt;
    // A known device stays known when a session fails. Its events still go, and the unchanged last
    // time keeps the session due at the next return from the background.
    deviceKnown_ = deviceKnown_ || tracked || refusedAsTooFrequent;
    known = deviceKnown_;
    // For a known device the state stays pending here; releaseWaiting makes it tracked once the
    // queue is empty.
    if (!known) {
      session_ = Session::failed;
      for (auto& item : waiting_) notSent.push_back(std::move(item["tag"]));
      waiting_.clear();
    }
    // Claimed under the lock, so later sessions of the same run do not ask again.
    ask = known && !attributionAsked_;
    attributionAsked_ = attributionAsked_ || known;
  }
  if (tracked || refusedAsTooFrequent) {
    auto store = defaults();
    if (adid) store->set(kAdidKey, *adid);
    if (tracked) store->set(kSessionCountKey, count);
    // Stored in whole seconds, rounded down, so after a relaunch the interval can end up to a
    // second early.
    store->set(kLastSessionTimeKey, wholeSeconds(sentAt));
  }
  if (!tracked) {
    std::string line = "Zorvan error: Adjust session not tracked (" + failureText(result, body, status) + ")";
    if (known) {
      line += refusedAsTooFrequent ? "; the device's last session is recent: its events go without a new one"
                                   : "; the device is known: its events go";
    } else if (!notSent.empty()) {
      line += "; " + std::to_string(notSent.size()) + " events that waited for it are handed back";
    }
    logSink()->write(LogLevel::error, line);
  }
  if (!known) {
    if (auto game = delegate(); game && !notSent.empty()) game->adjustEventsNotSent(notSent);
    return;
  }
  releaseWaiting();
  if (ask) askAttribution(0);
}

void AdjustClient::releaseWaiting() {
  // Events keep waiting until those before them are posted: the service refuses an event older
  // than the last one of its token.
  for (;;) {
    std::vector<Value> waiting;
    std::shared_ptr<BatchPoster> events;
    std::optional<std::string> adid;
    {
      std::lock_guard lock(mutex_);
      // The state is still pending while a batch is posted, so an event tracked meanwhile joins
      // waiting_ and the next pass takes it. Turning to tracked under the lock that saw the queue
      // empty leaves no event behind.
      if (waiting_.empty() || !events_) {
        session_ = Session::tracked;
        return;
      }
      waiting.swap(waiting_);
      events = events_;
      adid = adid_;
    }
    for (auto& item : waiting) {
      // Made before the device id was known.
      if (adid && !item.value("with_adid", false)) {
        // Appending with "&" is valid because the form is never empty: deviceFields starts it with
        // s2s=1.
        item["form"] = item["form"].get<std::string>() + "&adid=" + percentEncodeQueryComponent(*adid);
      }
      events->post(std::move(item));
    }
  }
}

// The argument is the number of questions already put in this run. No headers are set here, so the
// S2S token is not part of this request.
void AdjustClient::askAttribution(std::size_t asked) {
  std::string query;
  for (const auto& [name, value] : deviceFields(clock()->secondsSince1970())) {
    // The separator depends on the query being empty, not on the position, so skipping the first
    // field still gives a leading "?".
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

// An attribution in the answer ends the questions, even beside an "ask_in". A failed answer ends
// them too: attributionAsked_ stays set.
void AdjustClient::attributionFinished(const HttpResult& result, std::size_t asked) {
  long status = 0;
  auto body = jsonBody(result, &status);
  if (!body || status < 200 || status >= 300) {
    logSink()->write(LogLevel::error, "Zorvan error: Adjust attribution not read (" + failureText(result, body, status) + ")");
    return;
  }
  if (auto adid = text(*body, "adid")) {
    // A device whose session answer never came learns its id here.
    bool learnt = false;
    {
      std::lock_guard lock(mutex_);
      learnt = !adid_;
      // Unlike a session's answer, this one does not replace an id already held.
      if (learnt) adid_ = adid;
    }
    if (learnt) defaults()->set(kAdidKey, *adid);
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
  // The count includes this answer: the first arrives with 1, and the fifth, with 5, stops here,
  // so there is no sixth question.
  if (askIn == body->end() || !askIn->is_number_integer() || asked >= kMaxAttributionAsks) return;
  // Read as milliseconds and kept within 0 to 60000: 2000 waits two seconds, 90000 is cut to a
  // minute and -5 asks at once.
  const auto wait = std::clamp(std::chrono::milliseconds(askIn->get<std::int64_t>()), std::chrono::milliseconds(0),
                               std::chrono::milliseconds(kMaxAskIn));
  begin();
  waits_.post([weakSelf = weak_from_this(), wait, asked] {
    auto self = weakSelf.lock();
    if (!self) return;
    bool stopping;
    {
      std::unique_lock lock(self->mutex_);
      // end() signals changed_ too; the predicate keeps those wake-ups from cutting the wait
      // short.
      stopping = self->changed_.wait_for(lock, wait, [&] { return self->stopping_; });
    }
    if (!stopping) self->askAttribution(asked);
    self->end();
  });
}

void AdjustClient::trackEvent(const AdjustEvent& event) {
  const double now = clock()->secondsSince1970();
  // A missing, infinite or NaN time counts as now.
  const double at = event.trackedAt() && std::isfinite(*event.trackedAt()) ? *event.trackedAt() : now;
  // The limit is 5010900 seconds, so an event 5011000 seconds old is dropped and logged as 57
  // days. A time in the future gives a negative age and passes.
  if (now - at > std::chrono::duration<double>(kMaxEventAge).count()) {
    logSink()->write(LogLevel::error, "Zorvan error: Adjust: an event tracked " +
                                          std::to_string(static_cast<std::int64_t>((now - at) / 86400)) +
                                          " days ago is older than the service takes, dropped");
    return;
  }
  std::vector<std::pair<std::string, std::string>> fields = deviceFields(at);
  const bool withAdid = std::any_of(fields.begin(), fields.end(), [](const auto& field) { return field.first == "adid"; });
  fields.emplace_back("event_token", event.eventToken());
  // A smaller or NaN revenue is left out together with its currency, and the event still goes.
  if (event.revenue() && *event.revenue() >= kMinRevenue) {
    fields.emplace_back("revenue", decimalText(*event.revenue()));
    fields.emplace_back("currency", event.currency());
  }
  if (event.transactionId()) fields.emplace_back("transaction_id", *event.transactionId());
  if (!event.partnerParameters().empty()) {
    Value partner = Value::object();
    for (const auto& [key, value] : event.partnerParameters()) partner[key] = value;
    // The replace handler puts U+FFFD in place of invalid UTF-8, on which the default handler
    // would throw.
    fields.emplace_back("partner_params", partner.dump(-1, ' ', false, Value::error_handler_t::replace));
  }
  // The form is finished here and fixes the event's time. Only the body of formRequest is used;
  // the poster's callback supplies the url and headers.
  Value item{{"event_token", event.eventToken()},
             {"form", formRequest("", fields).body.value_or("")},
             {"with_adid", withAdid},
             {"tag", event.tag()}};
  std::shared_ptr<BatchPoster> events;
  bool needSession = false;
  {
    std::lock_guard lock(mutex_);
    // A client that is off drops the event without telling the delegate.
    if (!config_ || !events_) return;
    if (session_ != Session::tracked) {
      // With 1000 events waiting, the oldest gives way to the new one.
      if (waiting_.size() >= kMaxWaiting) waiting_.erase(waiting_.begin());
      waiting_.push_back(std::move(item));
      // Noted under the lock but acted on after it, because startSession takes the mutex and
      // checks the state again.
      needSession = session_ == Session::failed;
    } else {
      events = events_;
    }
  }
  if (events) events->post(std::move(item));
  if (needSession) startSession();
}

BatchPoster::Outcome AdjustClient::eventFinished(const Value& item, const HttpResult& result) {
  long status = 0;
  auto body = jsonBody(result, &status);
  auto game = delegate();
  const std::string token = item["event_token"].get<std::string>();
  if (succeeded(body, status)) {
    if (game) game->adjustEventTrackingSucceeded(token);
    return BatchPoster::Outcome::done();
  }
  const auto outcome = BatchPoster::passingFailure(result);
  // While the poster is to send the event again the delegate hears nothing; it is told of a
  // failure only when the refusal is final.
  if (outcome.retry) {
    logSink()->write(LogLevel::error, "Zorvan error: Adjust did not take an event (" + failureText(result, body, status) +
                                          "), sent again later");
    return outcome;
  }
  logSink()->write(LogLevel::error, "Zorvan error: Adjust refused an event (" + failureText(result, body, status) + ")");
  if (game) game->adjustEventTrackingFailed(token);
  return outcome;
}

}  // namespace zorvan::platform
