/*
 * Turns named events into Adjust events and passes the client's answers back. initialize() reads
 * the settings, creates the client, fills the event map and starts the client last. A tracked
 * event then passes the enabled flag and the map, loses its receipt, gets its token and parameters
 * in setupEvent(), and goes to the client with a tag. That tag is what adjustEventsNotSent() later
 * unpacks to give the event back to the fan-out. One mutex guards the map, the callbacks and the
 * client pointer; it is released before calls to the client or a callback.
 */
#include "telemetry/analytics/ZorvanAdjust.h"

#include <cstdlib>

#include "core/device/Device.h"
#include "core/settings/ServiceAddresses.h"
#include "telemetry/analytics/PurchaseAmount.h"
#include "telemetry/analytics/ReceiptFilter.h"

namespace zorvan {

namespace {

constexpr const char* kPurchaseEvent = "sdk_purchase";
// Checked before parsing, so an oversized text costs no parse; exactly 65536 bytes still passes.
constexpr std::size_t kMaxMapBytes = 64 * 1024;

// Gives 42 as "42" and 1.5 as "1.5". Texts give none here because dump() would put quotes around
// them; the callers handle them first.
std::optional<std::string> numberText(const Value& value) {
  if (value.is_number_integer()) return value.dump();
  if (value.is_number_float()) return value.dump();
  return std::nullopt;
}

}  // namespace

ZorvanAdjust::ZorvanAdjust(std::shared_ptr<ZorvanJsonConfigProtocol> config, std::shared_ptr<ZorvanLoggerProtocol> logger)
    : config_(std::move(config)), logger_(std::move(logger)) {}

// All or nothing: {"a": "t1", "b": 2} gives none, not a map with "a" alone.
std::optional<std::map<std::string, std::string>> ZorvanAdjust::readEventMap(const std::string& text,
                                                                             std::string* parseError) {
  if (text.size() > kMaxMapBytes) {
    if (parseError) *parseError = "the map is larger than 64 KB";
    return std::nullopt;
  }
  Value parsed;
  try {
    parsed = Value::parse(text);
  } catch (const Value::parse_error& e) {
    if (parseError) *parseError = e.what();
    return std::nullopt;
  }
  // From here on a refusal leaves *parseError untouched, so initialize() logs one line for a wrong
  // shape and two for broken JSON.
  if (!parsed.is_object()) return std::nullopt;
  std::map<std::string, std::string> map;
  for (const auto& [name, token] : parsed.items()) {
    if (!token.is_string()) return std::nullopt;
    map[name] = token.get<std::string>();
  }
  return map;
}

void ZorvanAdjust::initialize(ConversionCallback onConversionData) {
  adjustTrackEnabled_.store(config_->getBool("ZorvanAdjustTrackEnabled", false));
  {
    std::lock_guard lock(mutex_);
    // The empty map stays in place when the token is empty or the map text can't be read; events
    // are then logged as skipped.
    adjustEventMap_ = std::map<std::string, std::string>();
  }
  const std::string token = config_->getString("ZorvanAdjustAppToken", "");
  if (token.empty()) {
    logger_->verboseError("Adjust token error", std::nullopt);
    return;
  }
  auto clientConfig = platform::AdjustConfig::make(token, platform::AdjustConfig::kProduction);
  if (clientConfig) {
    clientConfig->logLevel = kLogLevel;
    // Weak, because this object owns the client and must not be kept alive by it. It also means
    // the object has to be owned by a shared_ptr before initialize() runs.
    clientConfig->delegate = weak_from_this();
    // Needed once the app has S2S Security on; a secret, so it goes into no log line.
    if (auto s2sToken = config_->getString(kS2STokenKey); s2sToken && !s2sToken->empty()) clientConfig->s2sToken = s2sToken;
  } else {
    logger_->verboseError("Adjust config nil", std::nullopt);
  }
  const auto& addresses = serviceAddresses();
  auto client = std::make_shared<platform::AdjustClient>(addresses.adjust, addresses.adjustApp, deviceId());
  {
    // The client becomes visible while the map is still empty, so trackEventAt() turns events away
    // before it reaches the client.
    std::lock_guard lock(mutex_);
    client_ = client;
  }
  // The map is read before the client's first answer can come back.
  auto mapText = config_->getString("ZorvanAdjustEventMap");
  std::optional<std::map<std::string, std::string>> map;
  if (!mapText) {
    logger_->verboseError("adjust get event map error", std::nullopt);
  } else {
    std::string parseError;
    map = readEventMap(*mapText, &parseError);
    if (!parseError.empty()) logger_->verboseError("reading json error: " + parseError, std::nullopt);
    if (!map) logger_->verboseError("adjust read json error", std::nullopt);
  }
  if (map) {
    std::lock_guard lock(mutex_);
    adjustEventMap_ = std::move(map);
    onConversionData_ = std::move(onConversionData);
  }
  // The config is null here if make() gave none; that case is logged above and start() is called
  // all the same.
  client->start(clientConfig);
}

void ZorvanAdjust::trackEvent(const std::string& name, const std::optional<Value>& values) {
  trackEventAt(name, values, std::nullopt);
}

// Drops the event with a log line when tracking is off or the name isn't in the map, and silently
// when there is no client yet.
void ZorvanAdjust::trackEventAt(const std::string& name, const std::optional<Value>& values,
                                std::optional<double> trackedAt) {
  if (!adjustTrackEnabled_.load()) {
    logger_->verboseError("adjust disabled", std::nullopt);
    return;
  }
  // Looked up in a scope of its own: setupEvent() locks the same mutex, which is not recursive, so
  // holding it any longer would deadlock.
  bool mapped = false;
  {
    std::lock_guard lock(mutex_);
    mapped = adjustEventMap_ && adjustEventMap_->count(name) > 0;
  }
  if (!mapped) {
    logger_->verbose("adjust event: " + name + " skip!");
    return;
  }
  // The event and its tag are both built from this copy, so an event handed back later carries no
  // receipt either.
  auto kept = values ? std::optional(withoutReceipt(*values)) : std::nullopt;
  auto event = setupEvent(kept, name);
  auto client = this->client();
  if (!event || !client) return;
  if (trackedAt) event->setTrackedAt(*trackedAt);
  // Handed back as it came, should it wait for a session that fails.
  Value tag{{"name", name}, {"values", kept.value_or(Value::object())}};
  // Left out when no time was given, which adjustEventsNotSent() reads back as none.
  if (trackedAt) tag["tracked_at"] = *trackedAt;
  event->setTag(std::move(tag));
  client->trackEvent(*event);
}

void ZorvanAdjust::setNotSentHandler(NotSent handler) {
  std::lock_guard lock(mutex_);
  notSent_ = std::move(handler);
}

// Does nothing until initialize() has created a client.
void ZorvanAdjust::applicationWillEnterForeground() {
  if (auto client = this->client()) client->resumeFromBackground();
}

void ZorvanAdjust::handBackWaitingEvents() {
  if (auto client = this->client()) client->handBackWaitingEvents();
}

// Unpacks the tags made in trackEventAt(). Without a handler the events are dropped, so it has to
// be set before the client starts.
void ZorvanAdjust::adjustEventsNotSent(const std::vector<Value>& tags) {
  NotSent handler;
  {
    // Copied under the lock and called outside it, so the handler may call back into this object.
    std::lock_guard lock(mutex_);
    handler = notSent_;
  }
  if (!handler) return;
  for (const auto& tag : tags) {
    // A tag without a text name can't be tracked again and is passed over; the others still go.
    if (!tag.is_object() || !tag.contains("name") || !tag["name"].is_string()) continue;
    auto at = tag.find("tracked_at");
    handler(tag["name"].get<std::string>(), tag.value("values", Value::object()),
            at != tag.end() && at->is_number() ? std::optional(at->get<double>()) : std::nullopt);
  }
}

// Gives null for a name that isn't in the map, and a bare event with just its token when there are
// no values, even for a purchase.
ZorvanAdjustProtocol::Event ZorvanAdjust::setupEvent(const std::optional<Value>& values, const std::string& eventName) {
  std::string token;
  {
    std::lock_guard lock(mutex_);
    if (!adjustEventMap_) return nullptr;
    auto it = adjustEventMap_->find(eventName);
    if (it == adjustEventMap_->end()) return nullptr;
    token = it->second;
  }
  auto event = std::make_shared<platform::AdjustEvent>(token);
  if (!values) return event;
  // The name decides, not the token, so the purchase event still needs its own entry in the map.
  if (eventName == kPurchaseEvent) return setupPurchaseEvent(values, event);
  return setupValuesForEvent(values, event);
}

// Only revenue, currency and transaction id are taken; other values don't become partner
// parameters as they do for ordinary events.
ZorvanAdjustProtocol::Event ZorvanAdjust::setupPurchaseEvent(const std::optional<Value>& values, Event event) {
  if (!event) return nullptr;
  // Anything but a dictionary is read as an empty one, giving revenue 0.0 in USD and no
  // transaction id.
  const Value& v = values && values->is_object() ? *values : Value::object();
  event->setRevenue(purchaseRevenue(v).value_or(0.0), purchaseCurrency(v).value_or("USD"));
  if (auto it = v.find("af_order_id"); it != v.end()) {
    // An empty text sets no id, as numberText() gives none for it; the number 1001 is sent as
    // "1001".
    if (it->is_string() && !it->get_ref<const std::string&>().empty()) {
      event->setTransactionId(it->get<std::string>());
    } else if (auto text = numberText(*it)) {
      event->setTransactionId(*text);
    }
  }
  return event;
}

// For example {"level": 7, "map": "a", "win": true} adds level "7" and map "a" and leaves out win.
ZorvanAdjustProtocol::Event ZorvanAdjust::setupValuesForEvent(const std::optional<Value>& values, Event event) {
  if (!event || !values || !values->is_object()) return event;
  for (const auto& [key, value] : values->items()) {
    // Partner parameters are texts: numbers in their decimal form, other kinds left out.
    if (value.is_string()) {
      event->addPartnerParameter(key, value.get<std::string>());
    } else if (auto text = numberText(value)) {
      event->addPartnerParameter(key, *text);
    }
  }
  return event;
}

std::optional<std::string> ZorvanAdjust::getAdid() {
  auto client = this->client();
  return client ? client->adid() : std::nullopt;
}

// Returns a shared pointer of its own, so the client lives through the caller's use of it without
// the lock.
std::shared_ptr<platform::AdjustClient> ZorvanAdjust::client() const {
  std::lock_guard lock(mutex_);
  return client_;
}

// Searches the map backwards for the log lines. If two names share a token, the first in
// alphabetical order is given; an unknown token is returned itself.
std::string ZorvanAdjust::nameForToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  if (adjustEventMap_) {
    for (const auto& [name, mapped] : *adjustEventMap_) {
      if (mapped == token) return name;
    }
  }
  return token;
}

void ZorvanAdjust::adjustEventTrackingSucceeded(const std::optional<std::string>& eventToken) {
  if (!eventToken) {
    logger_->verbose("adjust event tracking succeeded");
    return;
  }
  logger_->verbose("adjust " + nameForToken(*eventToken) + " tracking succeeded");
}

void ZorvanAdjust::adjustEventTrackingFailed(const std::optional<std::string>& eventToken) {
  if (!eventToken) {
    logger_->verbose("adjust event tracking failed");
    return;
  }
  logger_->verboseError("adjust " + nameForToken(*eventToken) + " tracking failed", std::nullopt);
}

// A member the attribution lacks gets no key, rather than an empty text or null.
void ZorvanAdjust::adjustAttributionChanged(const platform::AdjustAttribution& attribution) {
  Value data = Value::object();
  const std::pair<const char*, const std::optional<std::string>*> members[] = {
      {"adid", &attribution.adid},         {"adgroup", &attribution.adgroup},
      {"campaign", &attribution.campaign}, {"clickLabel", &attribution.clickLabel},
      {"creative", &attribution.creative}, {"network", &attribution.network},
      {"trackerName", &attribution.trackerName}, {"trackerToken", &attribution.trackerToken}};
  for (const auto& [key, member] : members) {
    if (*member) data[key] = **member;
  }
  ConversionCallback callback;
  {
    // The callback runs outside the lock, so it may use methods such as getAdid() that take it.
    std::lock_guard lock(mutex_);
    callback = onConversionData_;
  }
  if (callback) callback(data);
}

}  // namespace zorvan
