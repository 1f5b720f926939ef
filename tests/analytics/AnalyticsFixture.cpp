/*
 * Builds the environment of the analytics tests: the real analytics, buffer, storage and
 * monitoring client in one container, with fakes recording what leaves for outside services.
 * SetUp() and restart() both go through registerServices(), and the recordings in timeline_ and
 * sinks_ outlive a restart, so a test can compare launches. Work runs on other threads and on the
 * main run loop, which is why both are drained before a container is replaced or torn down.
 */
#include "analytics/AnalyticsFixture.h"

#include <mutex>

#include "core/delegate/GameDelegate.h"
#include "core/logging/ZorvanLogger.h"
#include "core/storage/ZorvanStorageData.h"
#include "network/api/ZorvanApiAnalytics.h"
#include "platform/defaults/UserDefaults.h"
#include "support/facade/RecordingServices.h"
#include "telemetry/analytics/ZorvanAnalyticsBuffer.h"

namespace zorvan::testing {

namespace {

// Guards currentGame(), which the test sets while the SDK may ask for it from another thread. Hold
// it around every use of that reference.
std::mutex gameMutex;
std::shared_ptr<ZorvanDelegate>& currentGame() {
  static std::shared_ptr<ZorvanDelegate> game;
  return game;
}
// Returns a shared pointer copied under the lock, so a game that is being called stays alive even
// if setGame() replaces it meanwhile.
std::shared_ptr<ZorvanDelegate> fixtureGame() {
  std::lock_guard lock(gameMutex);
  return currentGame();
}

}  // namespace

void AnalyticsFixture::SetUp() {
  EmulatorFixture::SetUp();
  platform::setLogSink(std::make_shared<TimelineLogSink>(timeline_, log_));
  app_ = std::make_unique<TestApplication>(Value{{"CFBundleIdentifier", "com.tarvo.game"}});
  device_->setIdentifierForVendor(kDeviceId);
  setGameDelegateSource(&fixtureGame);
  registerServices();
}

void AnalyticsFixture::TearDown() {
  // Idle first, then the run loop: the fan-out may still post to the main loop while it works. The
  // lookup is optional, so a container without analytics can be torn down too.
  if (auto a = container_->resolveOptional<ZorvanAnalytics>()) a->waitUntilIdle();
  runUntil([&] { return platform::RunLoop::main().pendingCount() == 0; }, std::chrono::seconds(5));
  // The game and its source are process-wide and would otherwise carry over into the next test.
  setGame(nullptr);
  setGameDelegateSource(nullptr);
  EmulatorFixture::TearDown();
  container_.reset();
  app_.reset();
}

// The recorders are new on each call but write to the same sinks_, so anything set on them, such
// as an Adjust id, has to be set again after a restart. config_ and network_ are created only when
// missing and keep their state.
void AnalyticsFixture::registerServices() {
  firebase_ = std::make_shared<RecordingFirebase>(sinks_);
  adjust_ = std::make_shared<RecordingAdjust>(sinks_);
  tiktok_ = std::make_shared<RecordingTiktok>(sinks_);
  idfa_ = std::make_shared<ScriptedIdfaManager>();
  if (!config_) config_ = std::make_shared<FakeJsonConfig>();
  if (!network_) network_ = std::make_shared<SwitchableConnectionManager>();
  // Wraps the real storage, so writes by the buffer reach user defaults and also appear on the
  // timeline.
  auto storage = std::make_shared<RecordingStorage>(std::make_shared<ZorvanStorageData>(), timeline_);
  auto& c = *container_;
  c.registerService<ZorvanLoggerProtocol>([](Container&) { return std::make_shared<ZorvanLogger>(); });
  c.registerService<ZorvanStorageDataProtocol>([storage](Container&) { return storage; });
  c.registerService<ZorvanJsonConfigProtocol>([config = config_](Container&) { return config; });
  c.registerService<ZorvanConnectionManagerProtocol>([network = network_](Container&) { return network; });
  c.registerService<ZorvanApiAnalyticsProtocol>(
      [connection = connection_](Container&) { return std::make_shared<ZorvanApiAnalytics>(connection); });
  c.registerService<ZorvanAnalyticsBufferProtocol>(
      [](Container& c) { return std::make_shared<ZorvanAnalyticsBuffer>(c.resolve<ZorvanStorageDataProtocol>()); });
  c.registerService<ZorvanIDFAManagerProtocol>([idfa = idfa_](Container&) { return idfa; });
  c.registerService<ZorvanAnalyticsFirebaseProtocol>([s = firebase_](Container&) { return s; });
  c.registerService<ZorvanAdjustProtocol>([s = adjust_](Container&) { return s; });
  c.registerService<ZorvanTiktokProtocol>([s = tiktok_](Container&) { return s; });
  c.registerService<ZorvanAnalytics>([](Container&) { return std::make_shared<ZorvanAnalytics>(); });
}

// Pending work is finished and the defaults are written out before the container changes;
// otherwise the next launch could miss what the old one still had to store. relaunch() precedes
// registerServices(), because that creates the storage object anew. Analytics must be initialized
// again afterwards.
void AnalyticsFixture::restart() {
  analytics()->waitUntilIdle();
  runUntil([&] { return platform::RunLoop::main().pendingCount() == 0; }, std::chrono::seconds(5));
  platform::standardUserDefaults()->synchronize();
  container_ = std::make_shared<Container>();
  Container::setShared(container_);
  app_->relaunch();
  registerServices();
}

std::shared_ptr<ZorvanAnalytics> AnalyticsFixture::analytics() { return container_->resolve<ZorvanAnalytics>(); }

void AnalyticsFixture::track(const std::string& name, const std::optional<Value>& values) {
  analytics()->trackEvent(name, values);
  EXPECT_TRUE(analytics()->waitUntilIdle());
}

bool AnalyticsFixture::waitForMonitoring(std::size_t count) {
  // Counts everything the emulator has received during the test, not just new events, and accepts
  // more than asked for.
  return runUntil([&] { return emulator_.monitoring().events().size() >= count; });
}

void AnalyticsFixture::setGame(std::shared_ptr<ZorvanDelegate> game) {
  std::lock_guard lock(gameMutex);
  currentGame() = std::move(game);
}

}  // namespace zorvan::testing
