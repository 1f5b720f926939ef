/*
 * These tests follow the links between controllers as screens come and go: presentedViewController
 * leads up the chain and presentingViewController leads back. A presentation links both ends at
 * once and leaves its completion for a later turn, while an animated dismissal keeps the links
 * until that turn. Unanimated calls change the chain before they return, so the tests use them to
 * set up a chain without draining.
 */
#include <gtest/gtest.h>

#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using platform::ViewController;

class PresentationTest : public UiFixture {
 protected:
  static std::shared_ptr<ViewController> controller(const std::string& kind) {
    return std::make_shared<ViewController>(kind);
  }
};

TEST_F(PresentationTest, AnAnimatedPresentationCompletesOnALaterTurn) {
  auto screen = controller("Screen");
  bool completed = false;
  game_->present(screen, true, [&] { completed = true; });
  EXPECT_EQ(game_->presentedViewController(), screen) << "the chain changes at once";
  EXPECT_EQ(screen->presentingViewController(), game_);
  EXPECT_TRUE(screen->isBeingPresented());
  EXPECT_FALSE(completed);
  // The completion refers to a local by reference, so it has to run before the test returns.
  drainMain();
  EXPECT_FALSE(screen->isBeingPresented());
  EXPECT_TRUE(completed);
}

TEST_F(PresentationTest, AnAnimatedDismissalCompletesOnALaterTurn) {
  auto screen = controller("Screen");
  game_->present(screen, false);
  bool completed = false;
  screen->dismiss(true, [&] { completed = true; });  // nothing above it: it asks its presenter
  EXPECT_TRUE(screen->isBeingDismissed());
  // Still linked: an animated dismissal only marks the screen until the turn below finishes it.
  EXPECT_EQ(game_->presentedViewController(), screen);
  platform::RunLoop::main().runOnce();
  EXPECT_EQ(game_->presentedViewController(), nullptr);
  EXPECT_EQ(screen->presentingViewController(), nullptr);
  EXPECT_FALSE(screen->isBeingDismissed());
  EXPECT_TRUE(completed);
}

TEST_F(PresentationTest, ANewScreenMayBePresentedWhileTheLastOneIsBeingDismissed) {
  auto first = controller("First");
  auto second = controller("Second");
  game_->present(first, false);
  // Animated and not drained, so this dismissal is still pending when the second screen is
  // presented.
  first->dismiss(true);
  game_->present(second, true);
  EXPECT_EQ(game_->presentedViewController(), second);
  drainMain();
  // By now the pending dismissal has finished. It may only clear the link if that still leads to
  // the first screen; otherwise it would remove the second.
  EXPECT_EQ(game_->presentedViewController(), second) << "the old dismissal must not take the new screen";
  EXPECT_EQ(second->presentingViewController(), game_);
  EXPECT_EQ(first->presentingViewController(), nullptr);
}

TEST_F(PresentationTest, PresentingOverAControllerThatAlreadyPresentsIsRefused) {
  auto first = controller("First");
  auto second = controller("Second");
  game_->present(first, false);
  bool completed = false;
  game_->present(second, false, [&] { completed = true; });
  EXPECT_EQ(game_->presentedViewController(), first);
  EXPECT_EQ(second->presentingViewController(), nullptr);
  // A refused presentation never runs its completion, so a caller can't rely on it to continue.
  EXPECT_FALSE(completed);
  EXPECT_TRUE(log_->contains("which is already presenting"));

  // Nor can one controller be presented twice.
  auto other = controller("Other");
  window_->setRootViewController(other);
  // The first screen is still presented by game_, and it can have just one presenter.
  other->present(first, false);
  EXPECT_EQ(other->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, DismissingAControllerTakesEverythingAboveItAway) {
  auto first = controller("First");
  auto second = controller("Second");
  game_->present(first, false);
  first->present(second, false);
  // Called on the presenter, this removes both screens, not just the top one.
  game_->dismiss(false);
  EXPECT_EQ(game_->presentedViewController(), nullptr);
  EXPECT_EQ(topController(), game_);
  EXPECT_EQ(first->presentedViewController(), nullptr) << "the chain above it is taken apart";
  EXPECT_EQ(second->presentingViewController(), nullptr);
  game_->present(first, false);
  EXPECT_EQ(topController(), first) << "shown again, it comes alone";
  first->present(second, false);
  EXPECT_EQ(topController(), second);
  game_->dismiss(false);

  // With nothing presented and no presenter, a dismissal does nothing.
  bool completed = false;
  // The completion is dropped as well, even after a drain.
  game_->dismiss(true, [&] { completed = true; });
  drainMain();
  EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace zorvan::testing
