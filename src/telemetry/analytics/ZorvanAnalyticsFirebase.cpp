/*
 * Passes events and user properties to a measurement client that is built on first use from the
 * Firebase app and the configuration. Each setter and log call asks client() for it and does
 * nothing when that returns null. mutex_ guards the client pointer and the flag that the service
 * is off; building, logging and sending happen outside it.
 */
#include "telemetry/analytics/ZorvanAnalyticsFirebase.h"

#include "core/settings/ServiceAddresses.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/firebase/FirebaseApp.h"
#include "platform/firebase/MeasurementClient.h"
#include "telemetry/analytics/ReceiptFilter.h"

namespace zorvan {

namespace {
constexpr const char* kPurchaseStart = "sdk_purchase_start";

// The Firebase SDK's app instance id: 32 hexadecimal digits.
bool isAppInstanceId(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}
}  // namespace

// "level-up" becomes "sdk_level_up" and "sdk-login" becomes "sdk_login"; a name that already
// starts with "sdk" gets no second prefix.
std::string ZorvanAnalyticsFirebase::eventName(const std::string& name) {
  std::string out = name.rfind("sdk", 0) == 0 ? name : "sdk_" + name;
  for (char& c : out) {
    if (c == '-') c = '_';
  }
  return out;
}

std::shared_ptr<platform::MeasurementClient> ZorvanAnalyticsFirebase::client() {
  {
    std::lock_guard lock(mutex_);
    // Once found off, it stays off: later calls return null here without reading the configuration
    // again.
    if (client_ || toldOff_) return client_;
  }
  std::string why;
  auto app = platform::firebaseApp();
  auto secret = app ? config_->getString(kApiSecretKey) : std::nullopt;
  if (!app) {
    why = "the Firebase app is not configured";
  } else if (!secret || secret->empty()) {
    why = std::string("the configuration has no ") + kApiSecretKey;
  }
  std::shared_ptr<platform::MeasurementClient> made;
  if (why.empty()) {
    platform::MeasurementOptions options;
    options.baseUrl = serviceAddresses().firebaseAnalytics;
    options.firebaseAppId = app->googleAppId;
    options.apiSecret = *secret;
    // Google may drop the events of an id its own SDK never reported.
    auto given = config_->getString(kAppInstanceIdKey);
    // An id that is missing or not 32 hexadecimal digits gives way to the one obtained through the
    // user defaults.
    options.appInstanceId = given && isAppInstanceId(*given)
                                ? *given
                                : platform::measurementAppInstanceId(*platform::standardUserDefaults());
    made = std::make_shared<platform::MeasurementClient>(std::move(options));
  }
  {
    std::lock_guard lock(mutex_);
    // Another thread may have finished building meanwhile; its client is kept and this one
    // discarded, so all callers share one.
    if (client_) return client_;
    if (made) {
      client_ = made;
      return client_;
    }
    toldOff_ = true;
  }
  logger_->verboseError("Firebase Analytics is off: " + why, std::nullopt);
  return nullptr;
}

void ZorvanAnalyticsFirebase::setDeviceId(const std::string& deviceId) {
  if (auto c = client()) c->setUserProperty("device_id", deviceId);
}

void ZorvanAnalyticsFirebase::setAdid(const std::string& adid) {
  if (auto c = client()) c->setUserProperty("appsflyer_id", adid);
}

void ZorvanAnalyticsFirebase::setUserGameId(const std::optional<std::string>& userGameId) {
  if (auto c = client()) c->setUserId(userGameId);
}

void ZorvanAnalyticsFirebase::logEvent(const std::string& name, const Value& parameters) {
  logTrackedEvent(name, parameters, std::nullopt);
}

void ZorvanAnalyticsFirebase::logTrackedEvent(const std::string& name, const Value& parameters,
                                              std::optional<double> trackedAt) {
  const std::string logged = eventName(name);
  // Compared after the rewrite, so "purchase-start" matches too. Such an event is dropped whole
  // when its receipt is longer than kMaxReceiptLength.
  if (logged == kPurchaseStart && parameters.is_object()) {
    auto receipt = parameters.find(kReceiptKey);
    if (receipt != parameters.end() && receipt->is_string() &&
        receipt->get_ref<const std::string&>().size() > kMaxReceiptLength) {
      return;
    }
  }
  auto c = client();
  if (!c) return;
  std::string problem;
  // A refused event is only logged; the caller gets no result.
  if (!c->logEvent(logged, withoutReceipt(parameters), &problem, trackedAt)) {
    logger_->verboseError("Firebase Analytics event " + logged + " not logged: " + problem, std::nullopt);
  }
}

bool ZorvanAnalyticsFirebase::waitUntilSent(std::chrono::milliseconds timeout) {
  std::shared_ptr<platform::MeasurementClient> c;
  {
    std::lock_guard lock(mutex_);
    // The pointer is copied so that the wait does not hold the mutex and block other calls.
    c = client_;
  }
  // True at once when no client was built, since nothing can be waiting; this call does not build
  // one.
  return !c || c->waitIdle(timeout);
}

}  // namespace zorvan
