/*
 * Drives the router through its public calls and checks what ends up on screen, in the log and
 * with the delegate. Full screens are presented over the top-most controller of the key window,
 * while the loading indicator and toasts are added as subviews of a window. Dismissals and calls
 * from other threads finish only when the main queue runs, so the tests call drainMain before
 * checking their results. The last tests cover the agreement page, its stored consent and its
 * analytics events.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "RouterFixture.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/ui/widgets/ActivityViewController.h"
#include "presentation/overlays/ToastView.h"
#include "screens/dialogs/AlertView.h"
#include "screens/dialogs/HintView.h"

namespace zorvan::testing {
namespace {

using platform::ViewController;

class RouterTest : public RouterFixture {
 protected:
  // The game puts a controller of its own on top of its root.
  std::shared_ptr<ViewController> gamePresents() {
    // A plain ViewController, which the router does not count as one of the library's screens.
    // Presented without animation, it is the top controller at once.
    auto own = std::make_shared<ViewController>("GameMenuController");
    topController()->present(own, false);
    return own;
  }

  // Counts direct subviews by identity, so adding the same view twice would show as 2.
  std::size_t count(const std::shared_ptr<platform::UiView>& parent, const std::shared_ptr<platform::UiView>& child) {
    const auto& subviews = parent->subviews();
    return static_cast<std::size_t>(std::count(subviews.begin(), subviews.end(), child));
  }
};

TEST_F(RouterTest, PresentsOverTheTopMostControllerOfTheKeyWindow) {
  auto menu = gamePresents();
  // A second window that is not the key window is passed over.
  auto other = std::make_shared<platform::Window>();
  other->setRootViewController(std::make_shared<ViewController>("Other"));
  scene_->addWindow(other);

  router_->showAlertView("title", "text", nullptr);
  auto alert = topScreen();
  ASSERT_TRUE(alert && alert->rootViewAs<AlertView>());
  EXPECT_EQ(alert->presentingViewController(), menu);
  EXPECT_EQ(alert->modalPresentationStyle(), platform::ModalPresentationStyle::overFullScreen);
  EXPECT_FALSE(alert->isModalInPresentation());
  EXPECT_TRUE(log_->contains("Zorvan viewController presented from " + menu->description()));
  EXPECT_EQ(router_->getRootViewController(), alert) << "the top-most screen, not the window's root";
}

TEST_F(RouterTest, AScreenAskedForDuringADismissalIsPresentedBeneathIt) {
  router_->showAlertView("title", "text", nullptr);
  drainMain();
  auto alert = topScreen();
  router_->dismiss();
  // The queue has not run since dismiss, so the alert is still on its way out. Choosing it as the
  // presenter would take the hint away together with it.
  router_->showHintView();
  auto hint = topScreen();
  ASSERT_TRUE(hint && hint->rootViewAs<HintView>());
  EXPECT_EQ(hint->presentingViewController(), game_) << "not over the alert that is leaving";
  EXPECT_TRUE(alert->isBeingDismissed());
  drainMain();
  EXPECT_EQ(game_->presentedViewController(), hint);
  EXPECT_EQ(alert->presentingViewController(), nullptr);
}

TEST_F(RouterTest, DismissesOnlyScreensOfTheLibrary) {
  auto menu = gamePresents();
  // The top controller is the game's menu, so the call must leave it alone and must not look
  // further down for something to close.
  router_->dismiss();
  drainMain();
  EXPECT_EQ(game_->presentedViewController(), menu) << "the game's own controller stays";

  router_->showHintView();
  auto hint = topScreen();
  auto popup = std::make_shared<ViewController>("GamePopup");
  hint->present(popup, false);
  router_->dismiss();
  drainMain();
  EXPECT_EQ(topController(), popup) << "a controller the game put over a screen stays too";

  // With the popup gone the hint is on top again, and the same call that did nothing before now
  // removes it and uncovers the menu.
  popup->dismiss(false);
  router_->dismiss();
  drainMain();
  EXPECT_EQ(topController(), menu);
}

TEST_F(RouterTest, WithoutAKeyWindowNothingIsShownAndTheReasonIsLogged) {
  // The scene and its window remain, only the key status is gone. That is enough to stop all three
  // presenting calls below, each of which logs its own line.
  window_->resignKeyWindow();
  router_->showHintView();
  router_->show(std::make_shared<ViewController>("Ready"));
  router_->showSharingView({"log.txt"});
  EXPECT_EQ(game_->presentedViewController(), nullptr);
  const auto lines = log_->lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Zorvan error: root view controller nil"), 3);
  EXPECT_EQ(router_->getRootViewController(), nullptr);
  router_->dismiss();  // nothing to dismiss: nothing happens

  // Overlays use the scene's first window when none is key; with no scene there is none.
  router_->showLoadingView();
  EXPECT_EQ(router_->overlayContainer()->superview(), window_);
  router_->dismissLoading();
  // Removes the scene itself, so the fallback to its first window fails as well and the overlay
  // container must stay without a parent.
  platform::ApplicationScenes::shared().reset();
  router_->showLoadingView();
  router_->showToastView("Saved");
  EXPECT_TRUE(log_->contains("Zorvan error: root window nil"));
  EXPECT_EQ(router_->overlayContainer()->superview(), nullptr);
}

TEST_F(RouterTest, TheLoadingOverlayIsAddedOnceAndLetsTouchesThrough) {
  router_->showLoadingView();
  // The repeat must neither add the views again nor pile up constraints: the totals below, 4 for
  // the container and 2 for the indicator, are those of a single call.
  router_->showLoadingView();
  const auto& container = router_->overlayContainer();
  const auto& loading = router_->loadingController()->view();
  EXPECT_EQ(count(window_, container), 1u);
  EXPECT_EQ(count(container, loading), 1u);
  EXPECT_EQ(container->constraints().size(), 4u);
  EXPECT_EQ(loading->constraints().size(), 2u);
  EXPECT_FALSE(container->translatesAutoresizingMaskIntoConstraints());
  // Container and indicator both have to ignore touches; if either took them, the game beneath
  // would stop responding while loading.
  EXPECT_FALSE(container->receivesTouches());
  EXPECT_FALSE(loading->receivesTouches());
  EXPECT_EQ(container->backgroundColor(), platform::ViewColor::clear());
  EXPECT_TRUE(ui::findKind<platform::ui::ProgressContent>(*loading->hostedContent()));

  router_->dismissLoading();
  EXPECT_EQ(count(window_, container), 0u);
  EXPECT_EQ(loading->superview(), nullptr);
  router_->dismissLoading();  // nothing left to remove
}

TEST_F(RouterTest, AToastLeavesAfterThreeSecondsWithoutBlockingTouches) {
  router_->showToastView("Saved");
  // The first toast starts at 0 seconds and the second at 1. Both are still there at 2.9, the
  // first leaves at 3.0 and the second at 4.0. One shared timer, restarted or not, would remove
  // them together.
  advance(platform::seconds(1.0));
  router_->showToastView("Sent");
  ASSERT_EQ(window_->subviews().size(), 2u);
  // Each toast has a view of its own in the window, with the bubble as its one subview, so
  // removing one leaves the other untouched.
  auto first = window_->subviews()[0];
  ASSERT_EQ(first->subviews().size(), 1u);
  auto bubble = first->subviews()[0];
  EXPECT_FALSE(bubble->receivesTouches());
  ASSERT_TRUE(bubble->hostedContent());
  EXPECT_TRUE(ui::find(*bubble->hostedContent(), "Saved"));
  EXPECT_EQ(bubble->constraints().size(), 2u);

  advance(platform::seconds(1.9));
  EXPECT_EQ(window_->subviews().size(), 2u);
  advance(platform::seconds(0.1));
  ASSERT_EQ(window_->subviews().size(), 1u) << "each toast leaves on its own schedule";
  EXPECT_TRUE(ui::find(*window_->subviews()[0]->subviews()[0]->hostedContent(), "Sent"));
  advance(platform::seconds(1.0));
  EXPECT_TRUE(window_->subviews().empty());
}

TEST_F(RouterTest, CallsOffTheMainThreadRunOnTheMainQueue) {
  // The thread has ended before the next check, yet nothing is presented: the calls only queued
  // their work, which runs in drainMain.
  std::thread([router = router_] {
    router->showHintView();
    router->showToastView("Saved");
  }).join();
  EXPECT_EQ(game_->presentedViewController(), nullptr);
  drainMain();
  EXPECT_TRUE(topView<HintView>());
  EXPECT_EQ(window_->subviews().size(), 1u);

  std::shared_ptr<ViewController> answered;
  std::atomic<bool> done{false};
  // Unlike the calls above, this one returns a value, so the thread has to wait for the main queue
  // to answer.
  std::thread asker([&] {
    answered = router_->getRootViewController();
    done = true;
  });
  // The main queue is kept running until the answer is there. Joining first would block the thread
  // that has to produce it, and neither would continue.
  EXPECT_TRUE(runUntil([&] { return done.load(); }));
  asker.join();
  EXPECT_EQ(answered, topController());
}

// Keeps what the router hands over and presents nothing, so a screen that still appears must have
// come from the router.
class HandOff final : public ZorvanRouterDelegate {
 public:
  void shouldPresent(const std::shared_ptr<platform::ViewController>& controller) override {
    handed.push_back(controller);
  }
  std::vector<std::shared_ptr<platform::ViewController>> handed;
};

TEST_F(RouterTest, ADelegateTakesThePreparedScreensInstead) {
  auto handOff = std::make_shared<HandOff>();
  router_->setDelegate(handOff);
  // Taken before the call to show that handing a screen over writes none of the lines that
  // presenting one does.
  const auto lines = log_->lines().size();
  router_->showHintView();
  ASSERT_EQ(handOff->handed.size(), 1u);
  EXPECT_EQ(handOff->handed[0]->modalPresentationStyle(), platform::ModalPresentationStyle::overFullScreen);
  EXPECT_EQ(game_->presentedViewController(), nullptr);
  EXPECT_EQ(log_->lines().size(), lines);
}

TEST_F(RouterTest, TheShareSheetIsPresentedAsItComes) {
  router_->showSharingView({"/data/logs.txt"});
  auto host = std::dynamic_pointer_cast<platform::HostingController>(topController());
  ASSERT_TRUE(host);
  // The library's other screens are set to overFullScreen; the sheet must keep the platform's
  // default style.
  EXPECT_EQ(host->modalPresentationStyle(), platform::ModalPresentationStyle::automatic);
  auto sheet = ui::findWidget<platform::ActivityViewController>(*host);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->activityItems(), std::vector<Value>{"/data/logs.txt"});
  EXPECT_TRUE(log_->contains("Zorvan viewController: " + host->description() + ", presented: " + game_->description()));
  router_->dismiss();
  drainMain();
  EXPECT_EQ(topController(), game_) << "the library's share sheet can be dismissed";
}

TEST_F(RouterTest, OpensTheLicenceAgreementPageOutsideTheLibrary) {
  // Three calls with three settings: no address configured opens the built-in documents address, a
  // valid one is opened as given, and a text that is no address is only logged. Hence two opened
  // pages and not three.
  router_->showWebView();
  config_->values["ZorvanLicenseAgreementUrl"] = "https://docs.example.test/eula";
  router_->showWebView();
  config_->values["ZorvanLicenseAgreementUrl"] = "not a url";
  router_->showWebView();
  EXPECT_EQ(opener_->opened(),
            (std::vector<std::string>{serviceAddresses().documents, "https://docs.example.test/eula"}));
  EXPECT_TRUE(log_->contains("Zorvan error: license agreement url description-is not url, kode--1"));
  EXPECT_EQ(game_->presentedViewController(), nullptr);
}

TEST_F(RouterTest, AcceptingTheAgreementStoresConsentBeforeTheSignInGoesOn) {
  router_->zorvanEULAAccept();
  ASSERT_EQ(storage_->values.at("submit_button"), true);
  const auto calls = StandInJournal::calls();
  const auto consent = std::find(calls.begin(), calls.end(), "ZorvanIDFAManager.checkIDFA true");
  ASSERT_NE(consent, calls.end());
  // The consent check must come at or after the position noted by the write. Had two calls been
  // journalled before the write, the check would have to stand at index 2 or later; an index of 1
  // would mean it ran before consent was stored.
  EXPECT_LE(storage_->journalSizeAtWrite.at("submit_button"), static_cast<std::size_t>(consent - calls.begin()));
  EXPECT_TRUE(container_->resolve<ZorvanAnalytics>()->eulaAccepted());
  EXPECT_EQ(events(), std::vector<std::string>{"sdk_eula_accepted"});
  EXPECT_EQ(game_->presentedViewController(), nullptr) << "accepting dismisses nothing";
}

TEST_F(RouterTest, ReadingTheAgreementFromEitherScreenOpensItsPage) {
  // Two entry points with the same effect: each tracks the same event and opens the page once, so
  // both lists hold two entries.
  router_->zorvanEULARead();
  router_->zorvanRead();
  EXPECT_EQ(events(), (std::vector<std::string>{"sdk_eula_read", "sdk_eula_read"}));
  EXPECT_EQ(opener_->opened().size(), 2u);
}

}  // namespace
}  // namespace zorvan::testing
