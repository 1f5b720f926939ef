/*
 * Opens each screen through the router and inspects the view or model that ends up on top. The
 * main test walks a table whose rows pair an opening call with a check, and dismisses each screen
 * before the next, so that every row starts from the game's own controller. The rows share one
 * counter for the callbacks they fire, which ties their expected numbers to the order of the
 * table. The web sign-in has a test of its own because its background is set, and the licence
 * screen has a second one for the case where nothing can be presented.
 */
#include <gtest/gtest.h>

#include <functional>

#include "RouterFixture.h"
#include "screens/account/AttentionAuthView.h"
#include "screens/account/AuthTarvoView.h"
#include "screens/account/AuthView.h"
#include "screens/account/DeletingAccountView.h"
#include "screens/account/ProfileView.h"
#include "screens/account/ZorvanEULAView.h"
#include "screens/dialogs/AlertView.h"
#include "screens/dialogs/AttentionView.h"
#include "screens/dialogs/ErrorView.h"
#include "screens/dialogs/HintView.h"
#include "screens/dialogs/IDFAView.h"
#include "screens/dialogs/LogCollectorView.h"
#include "screens/dialogs/TrackingTransparencyView.h"
#include "screens/dialogs/TroublesDialogView.h"
#include "screens/rating/FeedbackView.h"
#include "screens/rating/FinishView.h"
#include "screens/rating/MainRateView.h"

namespace zorvan::testing {
namespace {

// The texts are filled in after the base set-up and are looked up by key: a builder given
// "alert_title" has to show "Delete?". The four agreement keys are not passed by any test;
// showEULAView finds them by itself.
class ScreenBuildersTest : public RouterFixture {
 protected:
  void SetUp() override {
    RouterFixture::SetUp();
    bundle_->strings = {{"alert_title", "Delete?"},      {"alert_text", "It cannot be undone."},
                        {"title_eula_win", "Agreement"}, {"message_eula_win", "Please read it."},
                        {"eula_button_view", "Read"},    {"eula_button_accept", "Accept"}};
  }
};

// Every screen builder presents its screen, over full screen and transparent, with what it was
// given; each row checks the fields its builder sets.
TEST_F(ScreenBuildersTest, EachBuilderPresentsItsScreenWithTheFieldsSet) {
  // Shared by all rows and never reset, so the expected values add up: 1 after the sign-in
  // attention, 2 after the alert, 3 after tracking, 4 after log sharing and 15 after consent.
  // Moving, adding or removing a row that fires a callback changes the numbers of the rows after
  // it.
  int ran = 0;
  auto count = [&ran] { ++ran; };
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<void()> check;
  };
  // The lambdas only run in the loop below, a row's check while its screen is still presented,
  // because topView looks at what is on top at that moment.
  const Case cases[] = {
      {"troubles", [&] { router_->showTroublesDialogView(); }, [&] { EXPECT_TRUE(topView<TroublesDialogView>()); }},
      {"profile", [&] { router_->showProfileView(); },
       [&] { EXPECT_EQ(topView<ProfileView>()->delegate, router_) << "the router reads the agreement for it"; }},
      {"sign-in", [&] { router_->showAuthView(true); }, [&] { EXPECT_TRUE(topView<AuthView>()->model->isBinding); }},
      {"attention", [&] { router_->showAttentionView(); }, [&] { EXPECT_TRUE(topView<AttentionView>()->model); }},
      {"attention for a sign-in", [&] { router_->showAttentionAuthView(ZorvanInterCodeError::errorUserBan, count); },
       [&] {
         auto model = topView<AttentionAuthView>()->model;
         // Pins the number behind errorUserBan as well as the fact that the error passed to the
         // builder reaches the model.
         EXPECT_EQ(model->error.rawValue(), 20840);
         model->callback();
         EXPECT_EQ(ran, 1);
       }},
      {"rate window", [&] { router_->showMainRateView(2); },
       [&] {
         auto view = topView<MainRateView>();
         EXPECT_EQ(view->quantityStars, 2);
         EXPECT_FALSE(view->isShowStars());
         EXPECT_TRUE(view->model);
       }},
      {"feedback", [&] { router_->showFeedbackView(3); },
       [&] {
         auto view = topView<FeedbackView>();
         EXPECT_EQ(view->quantityStars, 3);
         EXPECT_FALSE(view->isShowStars());
         EXPECT_FALSE(view->hiddenLabelTextView());
         EXPECT_TRUE(view->model);
       }},
      {"thank-you", [&] { router_->showFinishView(); }, [&] { EXPECT_FALSE(topView<FinishView>()->isShowView()); }},
      {"hint", [&] { router_->showHintView(); }, [&] { EXPECT_TRUE(topView<HintView>()->model); }},
      {"alert", [&] { router_->showAlertView("alert_title", "alert_text", count); },
       [&] {
         auto model = topView<AlertView>()->model;
         EXPECT_EQ(model->headerLabel(), "Delete?");
         EXPECT_EQ(model->textLabel(), "It cannot be undone.");
         // The model can hold the right text without the view drawing it, so the title is also
         // looked up in the presented screen.
         EXPECT_TRUE(ui::find(*topScreen(), "Delete?"));
         model->alertAction();
         EXPECT_EQ(ran, 2);
       }},
      {"alert without texts", [&] { router_->showAlertView("no_title", "no_text", nullptr); },
       [&] {
         // This row passes a null action and never fires it, so the counter stays at 2 for the
         // tracking row.
         EXPECT_TRUE(ui::find(*topScreen(), "no_title")) << "a key without a text shows itself";
         EXPECT_TRUE(ui::find(*topScreen(), "no_text"));
       }},
      {"tracking", [&] { router_->showTrackingTransparencyView(count); },
       [&] {
         topView<TrackingTransparencyView>()->model->action();
         EXPECT_EQ(ran, 3);
       }},
      {"log sharing", [&] { router_->showLogCollectorView("alert_title", "share", count); },
       [&] {
         auto model = topView<LogCollectorView>()->model;
         EXPECT_EQ(model->headerLabel(), "Delete?");
         EXPECT_EQ(model->textLabel(), "share");
         model->alertAction();
         EXPECT_EQ(ran, 4);
       }},
      {"error", [&] { router_->showErrorView("alert_title", "alert_text"); },
       [&] {
         auto model = topView<ErrorView>()->model;
         EXPECT_EQ(model->headerLabel(), "Delete?");
         EXPECT_EQ(model->textLabel(), "It cannot be undone.");
       }},
      {"consent", [&] { router_->showIDFAView("alert_title", "alert_text", count, [&ran] { ran += 10; }); },
       [&] {
         auto model = topView<IDFAView>()->model;
         EXPECT_EQ(model->headerLabel(), "Delete?");
         // The done action takes the counter from 4 to 5 and the cancel action adds 10, which
         // gives 15; if either did nothing, the sum would fall short.
         model->doneAction();
         model->cancelAction();
         EXPECT_EQ(ran, 15);
       }},
      {"deletion", [&] { router_->showDeletingAccountView(); },
       [&] { EXPECT_TRUE(topView<DeletingAccountView>()->model); }},
      {"licence agreement", [&] { router_->showEULAView(); },
       [&] {
         auto view = topView<ZorvanEULAView>();
         EXPECT_EQ(view->darkColor, "959398");
         EXPECT_EQ(view->lightColor, "706863");
         EXPECT_EQ(view->model->title(), "Agreement");
         EXPECT_EQ(view->model->description(), "Please read it.");
         EXPECT_EQ(view->model->readButton(), "Read");
         EXPECT_EQ(view->model->acceptButton(), "Accept");
         EXPECT_EQ(view->model->delegate, router_);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    auto screen = topScreen();
    // Stops here when nothing was presented, since the lines below dereference the screen.
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->presentingViewController(), game_);
    EXPECT_EQ(screen->modalPresentationStyle(), platform::ModalPresentationStyle::overFullScreen);
    EXPECT_FALSE(screen->isModalInPresentation());
    EXPECT_FALSE(screen->view()->backgroundColor().has_value()) << "the game stays visible around the screen";
    c.check();
    // The screen has to be gone before the next row opens its own, and the dismissal needs the
    // main queue to run before it is complete.
    router_->dismiss();
    drainMain();
    // An assertion rather than an expectation: with a screen left over, later rows would be
    // presented from the wrong controller and fail for a reason that is not theirs.
    ASSERT_EQ(topController(), game_);
  }
}

TEST_F(ScreenBuildersTest, TheWebSignInIsPresentedOnItsOpaqueColour) {
  router_->showAuthTarvoView(true, "abc");
  auto screen = topScreen();
  auto view = screen->rootViewAs<AuthTarvoView>();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->model->binding);
  EXPECT_EQ(view->model->clientId, "abc");
  EXPECT_TRUE(view->isProgressBar());
  // The components 47, 46 and 78 are 2f, 2e and 4e in hex, the same colour the web view falls back
  // to when none is configured.
  EXPECT_EQ(screen->view()->backgroundColor(), platform::ViewColor::rgb(47 / 255.0, 46 / 255.0, 78 / 255.0));
}

TEST_F(ScreenBuildersTest, TheLicenceScreenIsTrackedEvenWhenItCannotBeShown) {
  // Without a key window the router finds no root controller to present from, which is what the
  // logged line reports.
  window_->resignKeyWindow();
  router_->showEULAView();
  // Comparing the whole list shows that the event is sent once and that no other event goes with
  // it.
  EXPECT_EQ(events(), std::vector<std::string>{"sdk_eula_show"});
  EXPECT_TRUE(log_->contains("Zorvan error: root view controller nil"));
}

}  // namespace
}  // namespace zorvan::testing
