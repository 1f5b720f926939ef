/*
 * Drives the account deletion card from the first tap to the delete command, and checks its look
 * and texts. With the noting router, nothing opens after a tap: the alert request lands in the
 * journal, and the test plays the player's "Yes" by running the router's last stored action. Two
 * tests register the library's router instead, so real alerts open over the game and router calls
 * no longer reach the journal. Tests that present the card in a loop dismiss it and drain the main
 * queue before the next round, so no round sees the previous card.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "screens/account/AccountScreenFixture.h"
#include "screens/account/DeletingAccountView.h"
#include "screens/account/ProfileView.h"

namespace zorvan::testing {
namespace {

using platform::Color;
using platform::ColorScheme;
using namespace platform::ui;

class DeletingAccountScreenTest : public AccountScreenFixture {
 protected:
  void SetUp() override {
    // Must run first: it creates the bundle and the storage that the lines below fill.
    AccountScreenFixture::SetUp();
    // Every key has a different text, so a journal line shows which keys an alert used:
    // "showAlertView Sure? Progress is lost." can only come from title_really_delete_account with
    // really_delete_progress.
    bundle_->strings = {{"title_deleting_account", "Delete data"},
                        {"text_deleting_account", "Choose what goes."},
                        {"button0_deleting_account", "Progress"},
                        {"button1_deleting_account", "Account"},
                        {"title_completely_delete", "Everything?"},
                        {"completely_delete", "All of it."},
                        {"title_really_delete_account", "Sure?"},
                        {"really_delete_account", "No way back."},
                        {"really_delete_progress", "Progress is lost."},
                        {"yes_btn", "Yes"},
                        {"cancel", "Cancel"}};
    storage_->token = ZorvanToken(std::string("access"), 100, 3600);
  }

  std::shared_ptr<platform::HostingController> presentDeletion() {
    return present(std::make_shared<DeletingAccountView>(std::make_shared<DeletingAccountViewModel>()));
  }
};

// Each choice closes the card and asks; only the last confirmation deletes, through the facade.
TEST_F(DeletingAccountScreenTest, ProgressIsConfirmedOnceAndTheAccountTwice) {
  struct Case {
    const char* button;
    std::vector<std::vector<std::string>> steps;  // after the tap, then after each confirmation
  };
  // The number of steps sets the number of confirmations: two steps for Progress mean one, three
  // for Account mean two. The delete command appears only in the last step, so an early deletion
  // fails the comparison.
  const std::vector<Case> cases = {
      {"Progress",
       {{"dismiss", "showAlertView Sure? Progress is lost."},
        {"dismiss", "event sdk_delete_progresses", "deleteProgresses"}}},
      {"Account",
       {{"dismiss", "showAlertView Everything? All of it."},
        {"dismiss", "showAlertView Sure? No way back."},
        {"dismiss", "event sdk_delete_account", "deleteAccount"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    auto screen = presentDeletion();
    // Drops whatever presenting the card noted, so the first step holds only what the tap caused.
    journal_->clear();
    ASSERT_TRUE(ui::tap(*screen, c.button));
    // The confirmations keep working after the card itself is gone.
    screen->dismiss(false);
    // Gives up the test's own reference too, so the stored action cannot lean on this test to keep
    // the card alive.
    screen.reset();
    drainMain();
    EXPECT_EQ(takeJournal(), c.steps[0]);
    for (std::size_t i = 1; i < c.steps.size(); ++i) {
      ASSERT_TRUE(router_->lastAction);
      // Runs a copy, because confirming the first Account alert makes the router store the next
      // action over the one still running.
      auto confirm = router_->lastAction;
      confirm();
      EXPECT_EQ(takeJournal(), c.steps[i]) << "confirmation " << i;
    }
  }
}

TEST_F(DeletingAccountScreenTest, TheCloseButtonGoesBackToTheProfile) {
  auto screen = presentDeletion();
  auto close = closeImage(*screen);
  ASSERT_TRUE(close);
  EXPECT_EQ(close.modifier<RenderingMode>()->mode, TemplateRenderingMode::original);
  EXPECT_TRUE(ui::tap(close));
  EXPECT_EQ(takeJournal(), (std::vector<std::string>{"dismiss", "showProfileView"}));
}

TEST_F(DeletingAccountScreenTest, TheLookFollowsTheColourScheme) {
  for (auto scheme : {ColorScheme::dark, ColorScheme::light}) {
    const bool dark = scheme == ColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    setColorScheme(scheme);
    auto screen = presentDeletion();
    auto header = ui::find(*screen, "Delete data");
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(header.foregroundColor(), dark ? (Color{1, 1, 1, 1}) : (Color{0, 0, 0, 1}));
    EXPECT_TRUE(header.font().bold);
    auto text = ui::find(*screen, "Choose what goes.");
    EXPECT_EQ(text.foregroundColor(), hex(dark ? "706863" : "959398"));
    EXPECT_EQ(text.modifier<MultilineTextAlignment>()->alignment, TextAlignment::center);
    auto line = separator(*screen);
    EXPECT_EQ(line.foregroundColor(), hex(dark ? "222123" : "E4E1EA"));
    for (const char* label : {"Progress", "Account"}) {
      auto ref = ui::find(*screen, label);
      EXPECT_EQ(ref.button()->as<ButtonContent>().styleName, "ProfileOneButtonStyle") << label;
      EXPECT_EQ(ref.font().size, 11.5) << label;
    }
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(DeletingAccountScreenTest, TheCardKeepsItsMarginAndIsAtMost370PointsWide) {
  struct Case {
    double windowWidth;
    double cardWidth;
  };
  // The margin is 20 points a side: 390 - 40 gives 350, at x = 20. For 600 the same sum gives 560,
  // so the limit of 370 applies and the card is centred at x = 115.
  for (const auto& c : {Case{390, 350}, Case{600, 370}}) {
    SCOPED_TRACE(c.windowWidth);
    window_->setBounds({c.windowWidth, 800});
    auto screen = presentDeletion();
    // The predicate accepts any node, so this is simply the first one the search visits.
    auto root = ui::findFirst(screen->rootNode(), [](const Node&) { return true; });
    auto card = root.frameOf<FlexibleFrame>();
    EXPECT_EQ(card.width, c.cardWidth);
    EXPECT_EQ(card.x, (c.windowWidth - c.cardWidth) / 2);
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(DeletingAccountScreenTest, TextsComeFromBothStringTables) {
  const std::vector<std::string> keys = {"title_deleting_account", "text_deleting_account", "button0_deleting_account",
                                         "button1_deleting_account"};
  const std::vector<std::string> confirmationKeys = {"title_completely_delete", "completely_delete",
                                                     "title_really_delete_account", "really_delete_account",
                                                     "really_delete_progress"};
  for (const char* locale : {"en_US", "ru_RU"}) {
    SCOPED_TRACE(locale);
    // Has to come before the card is made, since a screen reads its texts from the bundle
    // registered by then.
    useResourceBundle(locale);
    auto screen = presentDeletion();
    for (const auto& key : keys) {
      EXPECT_NE(realBundle_->string(key), key) << key;
      EXPECT_TRUE(ui::findByKey(*screen, key)) << key;
    }
    // These texts belong to the alerts, not to the card, so they are looked up in the bundle only.
    // Getting the key itself back counts as a missing text.
    for (const auto& key : confirmationKeys) EXPECT_NE(realBundle_->string(key), key) << key;
    screen->dismiss(false);
    drainMain();
  }
}

// The whole account chain with the library's router over a screen of the game's own: each
// confirmation dismisses twice (the alert itself, then the action), and the second never takes
// the game's screen away.
TEST_F(DeletingAccountScreenTest, ADoubleDismissalNeverRemovesTheGamesOwnScreen) {
  // Registered before anything is shown, so that the card and both alerts go through this one
  // router.
  auto router = useRealRouter();
  auto gameMenu = std::make_shared<platform::ViewController>("GameMenu");
  game_->present(gameMenu, false);
  drainMain();
  router->showDeletingAccountView();
  drainMain();
  ASSERT_TRUE(ui::tap(*topScreen(), "Account"));
  drainMain();
  for (const char* expected : {"All of it.", "No way back."}) {
    auto alert = topScreen();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(ui::find(*alert, expected));
    // The game's menu presents each alert directly, which shows that the card, or the alert
    // before, has gone and is not left underneath.
    EXPECT_EQ(alert->presentingViewController(), gameMenu);
    ASSERT_TRUE(ui::tap(*alert, "Yes"));
    drainMain();
  }
  EXPECT_EQ(topController(), gameMenu);
  // No "dismiss" or "showAlertView" entries here, as the noting router is out of use; what remains
  // is the analytics event, then the command.
  EXPECT_EQ(takeJournal(), (std::vector<std::string>{"event sdk_delete_account", "deleteAccount"}));
}

TEST_F(DeletingAccountScreenTest, RefusingTheSecondConfirmationReturnsToTheProfile) {
  auto router = useRealRouter();
  router->showDeletingAccountView();
  drainMain();
  ASSERT_TRUE(ui::tap(*topScreen(), "Account"));
  drainMain();
  ASSERT_TRUE(ui::tap(*topScreen(), "Yes"));
  drainMain();
  // The "Yes" above answered the first alert, so this "Cancel" belongs to the second, the last
  // point at which the player can still turn back.
  ASSERT_TRUE(ui::tap(*topScreen(), "Cancel"));
  drainMain();
  auto top = topScreen();
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->rootViewAs<ProfileView>());
  EXPECT_EQ(top->presentingViewController(), game_);
  // Analytics and the sign-in service still write to the journal, so an empty one rules out both
  // the delete event and the command.
  EXPECT_TRUE(takeJournal().empty()) << "nothing is deleted";
}

}  // namespace
}  // namespace zorvan::testing
