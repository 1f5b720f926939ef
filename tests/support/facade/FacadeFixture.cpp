/*
 * Runs the facade against a loopback emulator while wrappers and replacements around its services
 * report to one shared timeline. SetUp prepares the timeline, the listeners and the emulator but
 * no facade: a test calls startFacade before launch or initializeAndWait, and restartFacade to
 * play a second process over the same files. Both starts go through installServices, which fills
 * the current container. TearDown lets outstanding work finish, drops the facade, stops the
 * emulator and removes the application's files last.
 */
#include "support/facade/FacadeFixture.h"

#include <zorvan/ZorvanSDK.h>

#include "sdk/facade/FacadeTesting.h"
#include "core/settings/ServiceAddresses.h"
#include "core/standin/StandInJournal.h"
#include "platform/firebase/FirebaseApp.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/Executor.h"
#include "platform/store/PaymentQueue.h"
#include "platform/store/StoreBackend.h"
#include "support/facade/RecordingDiagnostics.h"
#include "support/RecordingAnalytics.h"
#include "support/facade/RecordingAuthorizeService.h"
#include "support/facade/RecordingEngagement.h"
#include "support/facade/RecordingRouter.h"
#include "support/facade/RecordingSocial.h"
#include "support/facade/RecordingServices.h"
#include "support/facade/TimelineTiktok.h"

namespace zorvan::testing {

void FacadeFixture::SetUp() {
  RuntimeFixture::SetUp();
  timeline_->clear();
  // Has to follow the base SetUp, which installs log_ alone as the sink and would displace this
  // one.
  platform::setLogSink(std::make_shared<TimelineLogSink>(timeline_, log_));
  StandInJournal::clear();
  // Captures the timeline's shared pointer and not the fixture, so the listener does not depend on
  // the fixture's lifetime.
  StandInJournal::setListener([timeline = timeline_](const std::string& call) { timeline->add("standin " + call); });
  game_ = std::make_shared<RecordingDelegate>(timeline_);
  emulator_ = std::make_unique<emulator::Emulator>();
  // Google Test still runs TearDown after a failure here, with connection_, facade_ and app_ null.
  ASSERT_GT(emulator_->start(), 0);
  setServiceAddresses(ServiceAddresses::fromJson(emulator_->settingsJson()));
  setParameters(Value::object());
}

void FacadeFixture::TearDown() {
  waitForAnalytics();
  // Answers still on their way would reach services of the next case.
  if (connection_) runUntil([&] { return connection_->inFlight() == 0; }, std::chrono::seconds(5));
  connection_.reset();
  testing::resetFacade();
  facade_.reset();
  // The store's queue belongs to this case's application; late store work must not reach the next.
  platform::store::PaymentQueue::setDefaultQueue(nullptr);
  platform::store::storeExecutor().waitIdle();
  StandInJournal::setListener(nullptr);
  // Closing the client's kept-alive connections first spares the emulator's wait for them.
  platform::shutdownHttpClient();
  platform::setHttpClient(nullptr);
  if (emulator_) emulator_->stop();
  emulator_.reset();
  RuntimeFixture::TearDown();
  // The override outlasts the emulator and the base TearDown, so work that ends during them still
  // sees loopback addresses.
  setServiceAddresses(std::nullopt);
  // The services hold the stores open; they finish their writes before the files go.
  container_.reset();
  platform::resetFirebaseApp();
  app_.reset();
}

Value FacadeFixture::gameInfo() {
  return Value{{"CFBundleIdentifier", "com.example.demo"},
               {"ZorvanClientId", kClientId},
               {"ZorvanAppConfig", kParameterSet},
               {"ZorvanDevMode", true}};
}

void FacadeFixture::setParameters(const Value& parameters) {
  // Stored under the name that gameInfo puts in ZorvanAppConfig; an Info.plist naming another set
  // does not refer to this one.
  emulator_->parameters().setParameterSet(kParameterSet, parameters);
}

void FacadeFixture::startFacade(const Value& info) {
  // The application must be current before any service is created, because the standard stores
  // open inside its data home on first use.
  app_ = std::make_unique<TestApplication>(info);
  installServices();
}

// The emulator, the timeline and the game object carry over, so the entries of both runs stand in
// one sequence.
void FacadeFixture::restartFacade() {
  waitForAnalytics();
  // The result is not checked: after five seconds the restart goes on even if requests are still
  // waiting.
  if (connection_) runUntil([&] { return connection_->inFlight() == 0; }, std::chrono::seconds(5));
  testing::resetFacade();
  facade_.reset();
  // Work queued by the old run must not run against the new container.
  platform::RunLoop::main().reset();
  container_ = std::make_shared<Container>();
  Container::setShared(container_);
  app_->relaunch();
  installServices();
}

void FacadeFixture::installServices() {
  facade_ = testing::installFreshFacade();
  // The wrapper needs the real connection, so that is resolved before the registration below takes
  // its place. The storage service is wrapped in the same order.
  connection_ = std::make_shared<RecordingConnection>(container_->resolve<ZorvanHttpConnectionProtocol>(), timeline_);
  container_->registerService<ZorvanHttpConnectionProtocol>(
      [connection = connection_](Container&) -> std::shared_ptr<ZorvanHttpConnectionProtocol> { return connection; });
  // An object made outside its factory, like this one, is the same for every resolution, whatever
  // the scope. Where make_shared stands inside the lambda, each run of the factory makes a new
  // object.
  auto router = std::make_shared<RecordingRouter>(timeline_);
  container_->registerService<ZorvanRouterProtocol>([router](Container&) { return router; });
  auto storage = std::make_shared<RecordingStorage>(container_->resolve<ZorvanStorageDataProtocol>(), timeline_);
  container_->registerService<ZorvanStorageDataProtocol>([storage](Container&) { return storage; });
  // The test's own standard streams stay where they are.
  auto redirector = std::make_shared<RecordingLogRedirector>(timeline_);
  container_->registerService<ZorvanLogRedirector>([redirector](Container&) { return redirector; });
  auto consent = std::make_shared<RecordingIDFAManager>(timeline_);
  container_->registerService<ZorvanIDFAManagerProtocol>([consent](Container&) { return consent; });
  auto push = std::make_shared<RecordingPushNotification>(timeline_);
  container_->registerService<ZorvanPushNotification>([push](Container&) { return push; });
  auto collector = std::make_shared<RecordingLogCollector>(timeline_);
  container_->registerService<ZorvanLogCollector>([collector](Container&) { return collector; });
  container_->registerService<ZorvanAuthorizeServiceProtocol>(
      [](Container&) { return std::make_shared<RecordingAuthorizeService>(); });
  container_->registerService<ZorvanAnalytics>([timeline = timeline_](Container&) {
    // A call such as setUserGameId(42) appears in the timeline as "analytics setUserGameId 42".
    return std::make_shared<RecordingAnalytics>([timeline](const std::string& call) { timeline->add("analytics " + call); });
  });
  // Nor does the test's process get a crash handler.
  auto crash = std::make_shared<RecordingCrashReport>(timeline_);
  container_->registerService<ZorvanCrashReportProtocol>([crash](Container&) { return crash; });
  auto tiktok = std::make_shared<TimelineTiktok>(timeline_);
  container_->registerService<ZorvanTiktokProtocol>([tiktok](Container&) { return tiktok; });
  auto sentry = std::make_shared<RecordingSentry>(timeline_);
  container_->registerService<ZorvanSentryProtocol>([sentry](Container&) { return sentry; });
  // The one registration here that names a scope; the others keep the default of registerService.
  container_->registerService<ZorvanSNManager>([](Container&) { return std::make_shared<RecordingSNManager>(); },
                                               Scope::graph);
  container_->registerService<ZorvanOdnoklassnikiProtocol>(
      [](Container&) { return std::make_shared<RecordingOdnoklassniki>(); });
}

// Answers 0 before the first startFacade, when there is no connection yet.
std::size_t FacadeFixture::requestsInFlight() const { return connection_ ? connection_->inFlight() : 0; }

void FacadeFixture::waitForAnalytics() {
  // Returns at once when the container is gone or has no analytics to offer.
  if (auto analytics = container_ ? container_->resolveOptional<ZorvanAnalytics>() : nullptr) analytics->waitUntilIdle();
}

// Needs startFacade first, since app_ is dereferenced without a check.
bool FacadeFixture::launch() { return ZorvanSDK::didFinishLaunchingWithOptions(*app_->application(), std::nullopt); }

bool FacadeFixture::waitForInitializeResult() {
  // Searches the whole timeline, so after restartFacade a result left from the first run satisfies
  // it at once unless the test has cleared the timeline.
  return runUntil([&] { return timeline_->contains("game.zorvanOnInitializeResult"); });
}

bool FacadeFixture::initializeAndWait() {
  ZorvanSDK::initialize(game_);
  if (!waitForInitializeResult()) return false;
  // What the start-up handed to the shared executor (the tracking prompt's answer among it) ends,
  // and its follow-ups on the main queue run, before the test looks at what comes next.
  platform::globalExecutor().waitIdle();
  drainMain();
  return true;
}

}  // namespace zorvan::testing
