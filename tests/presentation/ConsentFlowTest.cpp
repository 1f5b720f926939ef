#include <gtest/gtest.h>

#include <mutex>

#include "RouterFixture.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/tracking/TrackingAuthorization.h"
#include "screens/dialogs/IDFAView.h"
#include "screens/dialogs/TrackingTransparencyView.h"
#include "telemetry/consent/ZorvanIDFAManager.h"

namespace zorvan::testing {
namespace {

using platform::TrackingAuthorizationStatus;

class Reports final : public ZorvanIDFAManagerDelegate {
 public:
  void idfaManagerChangedIDFA(const Value& values, const std::optional<Error>& error) override {
    std::lock_guard lock(mutex_);
    entries_.push_back(values["idfa"].get<std::string>() + (error ? " code " + std::to_string(error->code()) : ""));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(entries_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// The consent manager with the real router and screens over a game on screen; the system's prompt
// is refused.
class ConsentFlowTest : public RouterFixture {
 protected:
  void SetUp() override {
    RouterFixture::SetUp();
    platform::setStandardUserDefaults(defaults_);
    platform::setTrackingAuthorization(std::make_shared<platform::LocalTrackingAuthorization>(
        defaults_, platform::LocalTrackingAuthorization::Prompt{TrackingAuthorizationStatus::denied, ""}));
    manager_ = std::make_shared<ZorvanIDFAManager>();
    manager_->initialize(reports_);
  }
  void TearDown() override {
    manager_.reset();
    platform::setTrackingAuthorization(nullptr);
    platform::setStandardUserDefaults(nullptr);
    RouterFixture::TearDown();
  }

  // A check with consent, run until its prompt is answered and the screens it asks for are up.
  void check() {
    manager_->checkIDFA(true);
    ASSERT_TRUE(runUntil([&] { return !manager_->isPending() || topView<IDFAView>(); }));
    drainMain();
  }
  std::int64_t cancelCount() { return storage_->loadNSInteger(ZorvanIDFAManager::kCancelCountKey); }

  std::shared_ptr<platform::MemoryUserDefaults> defaults_ = std::make_shared<platform::MemoryUserDefaults>();
  std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
  std::shared_ptr<ZorvanIDFAManager> manager_;
};

TEST_F(ConsentFlowTest, ARefusalShowsTheTransparencyCardThenTheSecondCheckTheWarningDialog) {
  bundle_->strings = {{"warning", "Warning"}, {"ads_msg", "Allow tracking?"}};
  check();
  EXPECT_EQ(reports_->take(), std::vector<std::string>{"nil code 10"});
  EXPECT_EQ(cancelCount(), 1);
  ASSERT_TRUE(topView<TrackingTransparencyView>());
  EXPECT_TRUE(ui::tap(*topScreen(), "tracking_btn1"));
  drainMain();
  EXPECT_EQ(topController(), game_);
  EXPECT_EQ(opener_->opened(), std::vector<std::string>{"app-settings:"});

  check();
  ASSERT_TRUE(topView<IDFAView>());
  EXPECT_TRUE(ui::find(*topScreen(), "Warning"));
  EXPECT_TRUE(ui::find(*topScreen(), "Allow tracking?"));
  EXPECT_EQ(cancelCount(), 2) << "counted before the player answers";
  EXPECT_TRUE(manager_->isPending());
  EXPECT_TRUE(ui::tap(*topScreen(), "ads_cancel"));
  drainMain();
  EXPECT_EQ(topController(), game_);
  EXPECT_EQ(reports_->take(), std::vector<std::string>{"nil code 10"});
  EXPECT_FALSE(manager_->isPending());

  // Both prompts used: a later check asks nothing and answers at once.
  check();
  EXPECT_EQ(topController(), game_);
  EXPECT_EQ(reports_->take(), std::vector<std::string>{"nil code 10"});
}

// However the warning dialog ends, the analytics delegate hears one answer and the next check runs.
TEST_F(ConsentFlowTest, TheWarningDialogAnswersOnceHoweverItEnds) {
  struct Case {
    const char* name;
    bool noController;  // the game shows no window the dialog could go over
    std::function<void()> end;
    std::vector<std::string> reported;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"accepted", false, [this] { ui::tap(*topScreen(), "ads_accept"); }, {}, {"app-settings:"}},
      {"cancelled", false, [this] { ui::tap(*topScreen(), "ads_cancel"); }, {"nil code 10"}, {}},
      {"taken away by another screen's dismissal", false, [this] { router_->dismiss(); },
       {"nil code 10"}, {}},
      {"no controller to show it over", true, [] {}, {"nil code 10"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    storage_->saveNSInteger(1, ZorvanIDFAManager::kCancelCountKey);
    const bool noRoot = c.noController;
    if (noRoot) platform::ApplicationScenes::shared().reset();
    check();
    if (!noRoot) {
      ASSERT_TRUE(topView<IDFAView>());
    }
    c.end();
    drainMain();
    if (!noRoot) {
      EXPECT_EQ(topController(), game_);
    }
    EXPECT_EQ(reports_->take(), c.reported);
    EXPECT_EQ(opener_->opened(), c.opened);
    EXPECT_FALSE(manager_->isPending());
    EXPECT_EQ(cancelCount(), 2);
    // The dialog's one answer came already; the card's later disappearance adds none.
    drainMain();
    EXPECT_TRUE(reports_->take().empty());

    // Nothing holds later checks back: with both prompts used they answer at once.
    manager_->checkIDFA(true);
    drainMain();
    EXPECT_EQ(reports_->take(), std::vector<std::string>{"nil code 10"});
  }
}

}  // namespace
}  // namespace zorvan::testing
