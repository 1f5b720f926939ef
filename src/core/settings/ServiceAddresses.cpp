#include "core/settings/ServiceAddresses.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/log/LogSink.h"

namespace zorvan {

namespace {

struct Field {
  const char* name;
  std::string ServiceAddresses::*member;
};

constexpr Field kFields[] = {
    {"accountDev", &ServiceAddresses::accountDev},   {"accountProd", &ServiceAddresses::accountProd},
    {"portalDev", &ServiceAddresses::portalDev},     {"portalProd", &ServiceAddresses::portalProd},
    {"geoip", &ServiceAddresses::geoip},             {"billingDev", &ServiceAddresses::billingDev},
    {"billingProd", &ServiceAddresses::billingProd}, {"monitoring", &ServiceAddresses::monitoring},
    {"parameters", &ServiceAddresses::parameters},   {"skins", &ServiceAddresses::skins},
    {"signUp", &ServiceAddresses::signUp},           {"signUpBlank", &ServiceAddresses::signUpBlank},
    {"documents", &ServiceAddresses::documents},
};

ServiceAddresses loadFromEnvironment() {
  const char* path = std::getenv("ZORVAN_SETTINGS");
  if (!path || !*path) return ServiceAddresses::defaults();
  std::ifstream in(path);
  Value json = Value::parse(in, nullptr, false);
  if (!json.is_object()) {
    platform::logSink()->write(platform::LogLevel::error,
                               std::string("Zorvan error: settings file is not a JSON object: ") + path);
    return ServiceAddresses::defaults();
  }
  return ServiceAddresses::fromJson(json);
}

std::mutex& addressesMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::optional<ServiceAddresses>& current() {
  static auto* a = new std::optional<ServiceAddresses>;
  return *a;
}

}  // namespace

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
  return a;
}

ServiceAddresses ServiceAddresses::fromJson(const Value& overrides) {
  ServiceAddresses a = defaults();
  if (!overrides.is_object()) return a;
  for (const auto& f : kFields) {
    auto it = overrides.find(f.name);
    if (it != overrides.end() && it->is_string()) a.*(f.member) = it->get<std::string>();
  }
  return a;
}

ServiceAddresses serviceAddresses() {
  std::lock_guard lock(addressesMutex());
  if (!current()) current() = loadFromEnvironment();
  return *current();
}

void setServiceAddresses(std::optional<ServiceAddresses> addresses) {
  std::lock_guard lock(addressesMutex());
  current() = std::move(addresses);
}

}  // namespace zorvan
