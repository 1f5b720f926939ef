#include <gmock/gmock.h>

#include "platform/application/UrlOpener.h"
#include "platform/device/DeviceFacts.h"
#include "platform/tracking/TrackingAuthorization.h"
#include "support/facade/RecordingRouter.h"
#include "telemetry/EngagementFixture.h"
#include "telemetry/consent/ZorvanIDFAManager.h"

namespace zorvan::testing {
namespace {

using platform::TrackingAuthorizationStatus;
using ::testing::ElementsAre;

constexpr const char* kIdentifier = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
constexpr const char* kIdentifierSha1 = "1e7724c751a3f6e6241018d150144832e7528383";

// Keeps the actions of the two consent screens so a test can play the player's choice.
class ConsentRouter : public RecordingRouter {
 public:
  using RecordingRouter::RecordingRouter;
  void showTrackingTransparencyView(Action action) override {
    RecordingRouter::showTrackingTransparencyView(action);
    std::lock_guard lock(mutex);
    settingsAction = std::move(action);
  }
  void showIDFAView(const std::string& header, const std::string& text, Action done, Action cancel) override {
    RecordingRouter::showIDFAView(header, text, done, cancel);
    std::lock_guard lock(mutex);
    doneAction = std::move(done);
    cancelAction = std::move(cancel);
  }
  std::mutex mutex;
  Action settingsAction, doneAction, cancelAction;
};

class ReportRecorder : public ZorvanIDFAManagerDelegate {
 public:
  void idfaManagerChangedIDFA(const Value& values, const std::optional<Error>& error) override {
    std::lock_guard lock(mutex_);
    reports_.push_back({values, error});
  }
  std::vector<std::pair<Value, std::optional<Error>>> reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<Value, std::optional<Error>>> reports_;
};

class TrackingConsentTest : public EngagementFixture {
 protected:
  void SetUp() override {
    EngagementFixture::SetUp();
    startFacade();
    router_ = std::make_shared<ConsentRouter>(timeline_);
    container_->registerService<ZorvanRouterProtocol>([router = router_](Container&) { return router; });
    defaults_ = platform::standardUserDefaults();
    platform::setTrackingAuthorization(std::make_shared<platform::LocalTrackingAuthorization>(
        defaults_, platform::LocalTrackingAuthorization::Prompt{TrackingAuthorizationStatus::denied,
                                                                emulator_->baseUrl() + "/consent/answer"}));
    opener_ = std::make_shared<platform::RecordingUrlOpener>();
    platform::setUrlOpener(opener_);
    recorder_ = std::make_shared<ReportRecorder>();
    manager_ = std::make_shared<ZorvanIDFAManager>();
    manager_->initialize(recorder_);
  }
  void TearDown() override {
    manager_.reset();
    platform::setUrlOpener(nullptr);
    platform::setTrackingAuthorization(nullptr);
    EngagementFixture::TearDown();
  }

  void given(std::int64_t cancelCount, TrackingAuthorizationStatus status) {
    if (cancelCount > 0) defaults_->set(ZorvanIDFAManager::kCancelCountKey, cancelCount);
    if (status != TrackingAuthorizationStatus::notDetermined) platform::trackingAuthorization()->setStatus(status);
    defaults_->set("advertising_identifier", kIdentifier);
  }
  std::int64_t storedCount() const {
    auto value = defaults_->object(ZorvanIDFAManager::kCancelCountKey);
    return value && value->is_number_integer() ? value->get<std::int64_t>() : 0;
  }
  std::vector<std::string> screens() const { return timeline_->withPrefix("router "); }
  // Waits until the manager's prompt is answered and its report (if any) has reached the delegate.
  void settle() {
    eventually([&] {
      std::lock_guard lock(router_->mutex);
      return !manager_->isPending() || router_->cancelAction;
    });
    drainMain();
  }
  // The second dialog as the router receives it: header and text looked up in the bundle.
  std::string secondDialog() const {
    auto bundle = container_->resolve<ZorvanBundleProtocol>();
    return "router showIDFAView " + bundle->string("warning") + " " + bundle->string("ads_msg");
  }
  std::string lastIdfa() const {
    auto reports = recorder_->reports();
    return reports.empty() ? "-" : reports.back().first["idfa"].get<std::string>();
  }

  std::shared_ptr<ConsentRouter> router_;
  std::shared_ptr<platform::UserDefaults> defaults_;
  std::shared_ptr<platform::RecordingUrlOpener> opener_;
  std::shared_ptr<ReportRecorder> recorder_;
  std::shared_ptr<ZorvanIDFAManager> manager_;
};

struct ConsentCase {
  const char* name;
  bool consent;
  std::int64_t storedCount;
  TrackingAuthorizationStatus status;
  const char* answer;  // the player's answer to the system prompt
  int prompts;
  const char* reported;  // "-" for no report yet
  std::int64_t countAfter;
  std::vector<std::string> screens;
};

TEST_F(TrackingConsentTest, TheCheckFollowsConsentCountStatusAndAnswer) {
  const std::vector<ConsentCase> cases = {
      {"no consent", false, 0, TrackingAuthorizationStatus::notDetermined, "authorized", 0, "nil", 0, {}},
      {"already authorised", true, 0, TrackingAuthorizationStatus::authorized, "denied", 0, kIdentifier, 0, {}},
      {"prompts used up", true, 2, TrackingAuthorizationStatus::authorized, "authorized", 0, "nil", 2, {}},
      {"prompt refused", true, 0, TrackingAuthorizationStatus::notDetermined, "denied", 1, "nil", 1,
       {"router showTrackingTransparencyView"}},
      {"prompt accepted", true, 0, TrackingAuthorizationStatus::notDetermined, "authorized", 1, kIdentifier, 0, {}},
      {"prompt restricted", true, 0, TrackingAuthorizationStatus::notDetermined, "restricted", 1, "nil", 0, {}},
      {"refused before", true, 0, TrackingAuthorizationStatus::denied, "authorized", 0, "nil", 1,
       {"router showTrackingTransparencyView"}},
      {"second dialog", true, 1, TrackingAuthorizationStatus::denied, "authorized", 0, "-", 2,
       {"second dialog"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    given(c.storedCount, c.status);
    emulator_->trackingConsent().setAnswer(c.answer);
    const int promptsBefore = emulator_->trackingConsent().promptCount();

    manager_->checkIDFA(c.consent);
    settle();

    EXPECT_EQ(emulator_->trackingConsent().promptCount() - promptsBefore, c.prompts);
    EXPECT_EQ(lastIdfa(), c.reported);
    EXPECT_EQ(storedCount(), c.countAfter);
    auto expectedScreens = c.screens;
    for (auto& screen : expectedScreens) screen = screen == "second dialog" ? secondDialog() : screen;
    EXPECT_EQ(screens(), expectedScreens);
    EXPECT_EQ(manager_->eulaAccepted(), c.consent);
  }
}

TEST_F(TrackingConsentTest, EveryReportCarriesAttOsAndTheDigestOfTheIdentifierText) {
  given(0, TrackingAuthorizationStatus::authorized);
  manager_->checkIDFA(true);
  manager_->checkIDFA(false);
  given(0, TrackingAuthorizationStatus::denied);
  manager_->applicationDidBecomeActive();
  drainMain();

  auto reports = recorder_->reports();
  ASSERT_EQ(reports.size(), 3u);
  for (const auto& [values, error] : reports) {
    // Once reported, the identifier is repeated whatever the later consent or status.
    EXPECT_EQ(values, (Value{{"att", 3}, {"os", platform::deviceFacts()->systemVersion()}, {"idfa", kIdentifier},
                             {"shaIDFA", kIdentifierSha1}}));
    EXPECT_FALSE(error);
  }
  EXPECT_TRUE(manager_->eulaAccepted());
  EXPECT_TRUE(screens().empty());
}

TEST_F(TrackingConsentTest, AReportWithoutIdentifierSaysNilWithCodeTen) {
  manager_->checkIDFA(false);
  drainMain();
  auto reports = recorder_->reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first["att"], 3);
  EXPECT_EQ(reports[0].first["idfa"], "nil");
  EXPECT_EQ(reports[0].first["shaIDFA"], "nil");
  ASSERT_TRUE(reports[0].second);
  EXPECT_EQ(*reports[0].second, Error::make(10));
}

TEST_F(TrackingConsentTest, TheSecondDialogsChoicesCancelReportsNilDoneOpensSettings) {
  given(1, TrackingAuthorizationStatus::denied);
  manager_->checkIDFA(true);
  drainMain();
  ASSERT_TRUE(router_->cancelAction);
  EXPECT_TRUE(manager_->isPending());
  router_->cancelAction();
  drainMain();
  EXPECT_EQ(lastIdfa(), "nil");
  EXPECT_FALSE(manager_->isPending());

  // With both prompts used, another installation state: done sends no report but opens Settings.
  TearDown();
  SetUp();
  given(1, TrackingAuthorizationStatus::denied);
  manager_->checkIDFA(true);
  drainMain();
  ASSERT_TRUE(router_->doneAction);
  router_->doneAction();
  drainMain();
  EXPECT_TRUE(recorder_->reports().empty());
  EXPECT_THAT(opener_->opened(), ElementsAre("app-settings:"));
}

TEST_F(TrackingConsentTest, ChecksWhileThePromptIsOpenAreIgnored) {
  emulator_->setFault("/consent/answer", emulator::Fault::delayed(std::chrono::milliseconds(300)));
  manager_->checkIDFA(true);
  manager_->checkIDFA(true);
  EXPECT_TRUE(manager_->isPending());
  settle();
  manager_->checkIDFA(true);  // the refusal was counted: now the second dialog
  drainMain();

  EXPECT_EQ(emulator_->trackingConsent().promptCount(), 1);
  EXPECT_EQ(recorder_->reports().size(), 1u);
  EXPECT_EQ(storedCount(), 2);
  EXPECT_EQ(screens(), (std::vector<std::string>{"router showTrackingTransparencyView", secondDialog()}));
  // The tracking-transparency screen's action opens the application's settings.
  ASSERT_TRUE(router_->settingsAction);
  router_->settingsAction();
  EXPECT_THAT(opener_->opened(), ElementsAre("app-settings:"));
}

TEST_F(TrackingConsentTest, TrackingAllowedLaterInSettingsIsReportedAtTheNextActivation) {
  given(2, TrackingAuthorizationStatus::denied);
  manager_->checkIDFA(true);
  manager_->applicationDidBecomeActive();
  drainMain();
  EXPECT_EQ(recorder_->reports().size(), 1u);

  platform::trackingAuthorization()->setStatus(TrackingAuthorizationStatus::authorized);
  manager_->applicationDidBecomeActive();
  drainMain();
  EXPECT_EQ(lastIdfa(), kIdentifier);
  EXPECT_EQ(recorder_->reports().size(), 2u);
}

}  // namespace
}  // namespace zorvan::testing
