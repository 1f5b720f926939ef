/*
 * Keeps one process-wide set of service addresses behind a mutex, with a flag beside it that tells
 * whether the publisher's services sit on loopback hosts. The first read loads the set: the file
 * named by the environment is parsed and its strings are laid over the built-in defaults, one
 * table entry at a time. The flag is written under the same lock as the set, so the two agree
 * whenever the lock is free, and a later check can read the flag alone. Replacing the set also
 * renews the flag, and clearing it puts both back to the unloaded state.
 */
#include "core/settings/ServiceAddresses.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <strings.h>

#include "platform/files/FileSystem.h"
#include "platform/json/BoundedJson.h"
#include "platform/log/LogSink.h"
#include "platform/network/Reachability.h"

namespace zorvan {

namespace {

// Ties a JSON key to the member it fills, so that one loop can treat the fields alike.
struct Field {
  const char* name;
  std::string ServiceAddresses::*member;
};

// The keys a settings file may use. A member of ServiceAddresses without an entry here could not
// be overridden from JSON, so a new field needs a line in this table as well as a default.
constexpr Field kFields[] = {
    {"accountDev", &ServiceAddresses::accountDev},   {"accountProd", &ServiceAddresses::accountProd},
    {"portalDev", &ServiceAddresses::portalDev},     {"portalProd", &ServiceAddresses::portalProd},
    {"geoip", &ServiceAddresses::geoip},             {"billingDev", &ServiceAddresses::billingDev},
    {"billingProd", &ServiceAddresses::billingProd}, {"monitoring", &ServiceAddresses::monitoring},
    {"parameters", &ServiceAddresses::parameters},   {"skins", &ServiceAddresses::skins},
    {"signUp", &ServiceAddresses::signUp},           {"signUpBlank", &ServiceAddresses::signUpBlank},
    {"documents", &ServiceAddresses::documents},
    {"firebaseAnalytics", &ServiceAddresses::firebaseAnalytics},
    {"firebaseRemoteConfig", &ServiceAddresses::firebaseRemoteConfig},
    {"firebaseInstallations", &ServiceAddresses::firebaseInstallations},
    {"firebaseAuth", &ServiceAddresses::firebaseAuth},
    {"firebaseSecureToken", &ServiceAddresses::firebaseSecureToken},
    {"adjust", &ServiceAddresses::adjust},
    {"adjustApp", &ServiceAddresses::adjustApp},
    {"tiktok", &ServiceAddresses::tiktok},
    {"store", &ServiceAddresses::store},
    {"payStation", &ServiceAddresses::payStation},   {"webStore", &ServiceAddresses::webStore},
    {"crashReports", &ServiceAddresses::crashReports},
    {"firebaseDatabase", &ServiceAddresses::firebaseDatabase},
    {"pushSender", &ServiceAddresses::pushSender},
    {"appStore", &ServiceAddresses::appStore},       {"helpSite", &ServiceAddresses::helpSite},
    {"okConnect", &ServiceAddresses::okConnect},
    {"vkId", &ServiceAddresses::vkId},
    {"vkRedirect", &ServiceAddresses::vkRedirect},
    {"yandexOauth", &ServiceAddresses::yandexOauth},
    {"yandexRedirect", &ServiceAddresses::yandexRedirect},
    {"facebookWww", &ServiceAddresses::facebookWww},
    {"facebookRedirect", &ServiceAddresses::facebookRedirect},
    {"appleId", &ServiceAddresses::appleId},
    {"appleRedirect", &ServiceAddresses::appleRedirect},
};

// The limit is 1,048,576 bytes, handed to the file reader together with the path.
constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;

void logSettingsError(const std::string& text) {
  platform::logSink()->write(platform::LogLevel::error, "Zorvan error: " + text);
}

// A bearer token must not travel in clear: plain http only where no token goes (the geo-IP
// service) or where nothing leaves the machine (a loopback host).
bool acceptable(const Field& field, const std::string& address) {
  if (address.size() < 7 || strncasecmp(address.c_str(), "http://", 7) != 0) return true;
  // The field is recognised by its member pointer, so renaming the JSON key would not change which
  // field is exempt.
  return field.member == &ServiceAddresses::geoip || platform::isLoopbackAddress(address);
}

ServiceAddresses loadFromEnvironment() {
  const char* path = std::getenv("ZORVAN_SETTINGS");
  // An unset and an empty variable mean the same: built-in addresses, with no log line.
  if (!path || !*path) return ServiceAddresses::defaults();
  std::string problem;
  auto text = platform::readRegularFile(path, kMaxSettingsBytes, &problem);
  platform::JsonError error;
  auto json = text ? platform::parseJson(*text, &error) : std::nullopt;
  // One branch gathers three failures. The missing text must be tested first below, because json
  // is empty in that case too and error would hold nothing from a parse.
  if (!json || !json->is_object()) {
    if (!text) {
      // The reader's own message wins; no text and no message is taken to mean that there is no
      // such file.
      problem = problem.empty() ? std::string("settings file does not exist: ") + path : problem;
    } else if (!json) {
      problem = std::string("settings file is not readable JSON (") + error.message() + "): " + path;
    } else {
      problem = std::string("settings file is not a JSON object: ") + path;
    }
    logSettingsError(problem);
    // A file that fails as a whole changes nothing, whereas one bad entry in a readable object
    // costs just that entry (see fromJson).
    return ServiceAddresses::defaults();
  }
  return ServiceAddresses::fromJson(*json);
}

// Allocated once and not deleted, so the mutex stays usable while static objects are being
// destroyed at exit. The same holds for the two objects below.
std::mutex& addressesMutex() {
  static auto* m = new std::mutex;
  return *m;
}
// Empty means that nothing is loaded yet. It is handed out as a bare reference, so the caller must
// hold addressesMutex() for as long as it uses it.
std::optional<ServiceAddresses>& current() {
  static auto* a = new std::optional<ServiceAddresses>;
  return *a;
}

// Whether the publisher's services are all on loopback hosts, worked out whenever the addresses
// change so that a request's reachability check copies none of them. -1: not loaded yet.
std::atomic<int>& publisherServicesLocal() {
  static auto* local = new std::atomic<int>(-1);
  return *local;
}

// Looks at the ten publisher addresses, development and production alike, and stops at the first
// that is elsewhere. Sign-in, store and outside services do not count, so they may stay remote
// while the answer is true.
bool allOnLoopback(const ServiceAddresses& a) {
  for (const std::string* address : {&a.accountDev, &a.accountProd, &a.portalDev, &a.portalProd, &a.geoip,
                                     &a.billingDev, &a.billingProd, &a.monitoring, &a.parameters, &a.skins}) {
    if (!platform::isLoopbackAddress(*address)) return false;
  }
  return true;
}

// Under the addresses' lock: the addresses in effect, loaded on first use.
const ServiceAddresses& currentLocked() {
  // The load and its log lines run with the lock held, so nothing they call may ask for an address
  // again: the mutex is not recursive. The returned reference is good only until the caller lets
  // go of the lock.
  if (!current()) {
    current() = loadFromEnvironment();
    publisherServicesLocal().store(allOnLoopback(*current()) ? 1 : 0, std::memory_order_release);
  }
  return *current();
}

}  // namespace

// firebaseDatabase and pushSender are not set here and so stay empty. The plain http check applies
// to overrides, not to these values, and "{id}" is left in the redirect addresses as it is.
ServiceAddresses ServiceAddresses::defaults() {
  ServiceAddresses a;
  a.accountDev = "https://account-dev.tarvo.games/api/";
  a.accountProd = "https://account.tarvo.games/api/";
  a.portalDev = "https://portal-dev.tarvo.games/";
  a.portalProd = "https://portal.tarvo.games/";
  a.geoip = "http://geo.tarvo.games/geoip";
  a.billingDev = "https://billing-dev.tarvo.games/";
  a.billingProd = "https://billing.tarvo.games/";
  a.monitoring = "https://monitoring.tarvo.games/";
  a.parameters = "https://params.tarvo.games/";
  a.skins = "https://skins.tarvo.games/ui/";
  a.signUp = "https://id.tarvo.games";
  a.signUpBlank = "https://id.tarvo.games/blank";
  a.documents = "https://tarvo.games/docs/mobile";
  a.firebaseAnalytics = "https://www.google-analytics.com/";
  a.firebaseRemoteConfig = "https://firebaseremoteconfig.googleapis.com/";
  a.firebaseInstallations = "https://firebaseinstallations.googleapis.com/";
  a.firebaseAuth = "https://identitytoolkit.googleapis.com/";
  a.firebaseSecureToken = "https://securetoken.googleapis.com/";
  a.adjust = "https://s2s.adjust.com/";
  a.adjustApp = "https://app.adjust.com/";
  a.tiktok = "https://business-api.tiktok.com/";
  a.store = "https://appstore.tarvo.games/";
  a.payStation = "https://secure.xsolla.com/paystation4/";
  a.webStore = "https://store.tarvo.games/";
  a.crashReports = "https://crashes.tarvo.games/";
  a.appStore = "apps.apple.com";
  a.helpSite = "support.tarvo.games";
  a.okConnect = "https://connect.ok.ru";
  a.vkId = "https://id.vk.com";
  a.vkRedirect = "vk{id}://vk.com/blank.html";
  a.yandexOauth = "https://oauth.yandex.ru";
  a.yandexRedirect = "yx{id}:///auth/finish?platform=ios";
  a.facebookWww = "https://www.facebook.com";
  a.facebookRedirect = "fb{id}://authorize/";
  a.appleId = "https://appleid.apple.com";
  a.appleRedirect = "{id}://apple-sign-in";
  return a;
}

ServiceAddresses ServiceAddresses::fromJson(const Value& overrides) {
  // Starting from the defaults means that a key which is absent, of the wrong type or refused
  // leaves a usable address behind.
  ServiceAddresses a = defaults();
  if (!overrides.is_object()) return a;
  for (const auto& f : kFields) {
    auto it = overrides.find(f.name);
    // A value that is not a string is skipped without a log line, unlike a refused address.
    if (it == overrides.end() || !it->is_string()) continue;
    const auto& address = it->get_ref<const std::string&>();
    if (!acceptable(f, address)) {
      logSettingsError(std::string("settings: the ") + f.name +
                       " address is refused: plain http is only allowed for geoip and loopback hosts");
      continue;
    }
    // An empty string passes the check and replaces the default, which is how a file can blank out
    // an address.
    a.*(f.member) = address;
  }
  return a;
}

// Returns a copy made under the lock, so a caller's set stays as it was when the addresses are
// replaced later.
ServiceAddresses serviceAddresses() {
  std::lock_guard lock(addressesMutex());
  return currentLocked();
}

std::string serviceAddress(std::string ServiceAddresses::*field) {
  std::lock_guard lock(addressesMutex());
  return currentLocked().*field;
}

bool publisherServicesAreLocal() {
  // The acquire pairs with the release of the writers. Both 0 and 1 are final answers here; just
  // -1 leads to the lock and the load.
  const int known = publisherServicesLocal().load(std::memory_order_acquire);
  if (known >= 0) return known == 1;
  std::lock_guard lock(addressesMutex());
  (void)currentLocked();
  // Relaxed is enough because the writers hold this same mutex. After currentLocked() the flag is
  // 0 or 1, so -1 cannot be mistaken for "not local".
  return publisherServicesLocal().load(std::memory_order_relaxed) == 1;
}

void setServiceAddresses(std::optional<ServiceAddresses> addresses) {
  std::lock_guard lock(addressesMutex());
  // The set is moved in first because the flag is worked out from current(). With none the flag
  // becomes -1, and the reload waits for the next read instead of happening here.
  current() = std::move(addresses);
  publisherServicesLocal().store(current() ? (allOnLoopback(*current()) ? 1 : 0) : -1, std::memory_order_release);
}

}  // namespace zorvan
