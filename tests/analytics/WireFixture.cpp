/*
 * Runs analytics tests with the real sinks sending to an emulator, and reads back what the
 * emulator received. SetUp puts the configuration in place before the base set-up, then gives the
 * emulated services the test's clock and configures the process-wide Firebase app. A test sends
 * events through the fan-out, calls settle() to let them travel, and then looks them up by name or
 * token in the emulator's lists. TearDown settles once more before it takes the HTTP client and
 * the Firebase app away.
 */
#include "analytics/WireFixture.h"

#include <cmath>

#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/adjust/AdjustClient.h"
#include "platform/firebase/FirebaseApp.h"
#include "platform/http/HttpClient.h"
#include "platform/tiktok/TiktokClient.h"

namespace zorvan::testing {

namespace {

// The first match wins, so of two events with one name the earlier in the list is returned. An
// item without the key reads as an empty string. The result is a copy, which outlives the
// temporary list the callers pass in.
Value find(const std::vector<Value>& items, const char* key, const std::string& name) {
  for (const auto& item : items) {
    if (item.value(key, "") == name) return item;
  }
  return Value::object();
}

// Keeps the list's order and its duplicates, and an item without the key still adds an empty
// string, so the size equals the number of events.
std::vector<std::string> names(const std::vector<Value>& items, const char* key) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.value(key, ""));
  return out;
}

}  // namespace

void WireFixture::SetUp() {
  config_ = std::make_shared<FakeJsonConfig>();
  // The event map is stored as dumped JSON text, not as a nested object. It turns level-up into
  // lvl001 and sdk_purchase into pur001.
  config_->values = Value{{"ZorvanFirebaseApiSecret", emulator::FirebaseAnalyticsService::kApiSecret},
                          {"ZorvanAdjustTrackEnabled", true},
                          {"ZorvanAdjustAppToken", emulator::AdjustService::kAppToken},
                          {"ZorvanAdjustEventMap", Value{{"level-up", kLevelToken}, {"sdk_purchase", kPurchaseToken}}.dump()},
                          {"TiktokAppSecret", emulator::TiktokService::kAccessToken},
                          {"TiktokID", emulator::TiktokService::kTiktokAppId},
                          {"TiktokAppID", emulator::TiktokService::kAppId},
                          {"ZorvanTiktokEnabled", true}};
  AnalyticsFixture::SetUp();
  // The services judge times on the library's clock.
  emulator_.firebaseAnalytics().setClock([clock = clock_] { return std::llround(clock->secondsSince1970() * 1e6); });
  // Whole seconds here, rounded down: 1.9 s reads as 1.
  emulator_.adjust().setClock([clock = clock_] { return static_cast<std::int64_t>(std::floor(clock->secondsSince1970())); });
  auto options = platform::firebaseOptionsFromDictionary(emulator_.firebaseProject().googleServiceInfo());
  // A failed assertion returns from SetUp, so the empty optional is not dereferenced below.
  ASSERT_TRUE(options);
  platform::configureFirebaseApp(*options);
}

void WireFixture::TearDown() {
  // Events still on their way need the HTTP client, so they are waited for before it is shut down.
  settle();
  // The sinks' clients send through the process's client: its kept-alive connections go first,
  // so the emulator need not wait them out.
  platform::shutdownHttpClient();
  platform::setHttpClient(nullptr);
  AnalyticsFixture::TearDown();
  platform::resetFirebaseApp();
}

void WireFixture::registerServices() {
  AnalyticsFixture::registerServices();
  auto& c = *container_;
  c.registerService<ZorvanAnalyticsFirebaseProtocol>(
      [](Container&) { return std::make_shared<ZorvanAnalyticsFirebase>(); });
  c.registerService<ZorvanAdjustProtocol>([](Container& c) {
    return std::make_shared<ZorvanAdjust>(c.resolve<ZorvanJsonConfigProtocol>(), c.resolve<ZorvanLoggerProtocol>());
  });
  c.registerService<ZorvanTiktokProtocol>([](Container& c) {
    return std::make_shared<ZorvanTiktok>(c.resolve<ZorvanJsonConfigProtocol>(), c.resolve<ZorvanLoggerProtocol>());
  });
}

std::shared_ptr<ZorvanAnalyticsFirebase> WireFixture::firebaseSink() {
  return std::dynamic_pointer_cast<ZorvanAnalyticsFirebase>(container_->resolve<ZorvanAnalyticsFirebaseProtocol>());
}

std::shared_ptr<ZorvanAdjust> WireFixture::adjustSink() {
  return std::dynamic_pointer_cast<ZorvanAdjust>(container_->resolve<ZorvanAdjustProtocol>());
}

std::shared_ptr<ZorvanTiktok> WireFixture::tiktokSink() {
  return std::dynamic_pointer_cast<ZorvanTiktok>(container_->resolve<ZorvanTiktokProtocol>());
}

// Each wait stands to the left of "&& ok", so it runs even after an earlier one has failed. Five
// waits of up to 20 s and one of 5 s bound the call at about 105 s. The last one does not affect
// the result.
bool WireFixture::settle() {
  const auto bound = std::chrono::seconds(20);
  bool ok = analytics()->waitUntilIdle(bound);
  ok = firebaseSink()->waitUntilSent(bound) && ok;
  // A sink that has no client has nothing to wait for and does not count as a failure.
  if (auto client = adjustSink()->client()) ok = client->waitIdle(bound) && ok;
  if (auto client = tiktokSink()->client()) ok = client->waitIdle(bound) && ok;
  // Events Adjust handed back go to the buffer through the fan-out.
  ok = analytics()->waitUntilIdle(bound) && ok;
  // Monitoring answers reach the main queue.
  runUntil([&] { return platform::RunLoop::main().pendingCount() == 0; }, std::chrono::seconds(5));
  return ok;
}

std::vector<std::string> WireFixture::firebaseNames() { return names(emulator_.firebaseAnalytics().events(), "name"); }
std::vector<std::string> WireFixture::adjustTokens() { return names(emulator_.adjust().events(), "event_token"); }
std::vector<std::string> WireFixture::tiktokNames() { return names(emulator_.tiktok().events(), "event"); }
std::vector<std::string> WireFixture::monitoredNames() { return names(emulator_.monitoring().events(), "event_type"); }

Value WireFixture::firebaseEvent(const std::string& name) { return find(emulator_.firebaseAnalytics().events(), "name", name); }
Value WireFixture::tiktokEvent(const std::string& name) { return find(emulator_.tiktok().events(), "event", name); }
Value WireFixture::adjustEvent(const std::string& token) { return find(emulator_.adjust().events(), "event_token", token); }
Value WireFixture::monitoredEvent(const std::string& name) { return find(emulator_.monitoring().events(), "event_type", name); }

}  // namespace zorvan::testing
