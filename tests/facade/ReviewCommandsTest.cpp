/*
 * Runs the commands that ask the player for a rating and checks whether the rate window opens and
 * which flag stays in storage. Settings go in before the facade starts and stored flags before the
 * command, since the command decides from both.
 */
#include <gtest/gtest.h>

#include <functional>

#include <zorvan/ZorvanSDK.h>

#include "support/facade/FacadeFixture.h"

namespace zorvan {
namespace {

using testing::FacadeFixture;

class ReviewCommandsTest : public FacadeFixture {};

// Each review command against the stored flags and ZorvanAppReviewEnabled: whether the rate
// window opens, and what SHOW_RATE_CONTROLLER holds afterwards.
TEST_F(ReviewCommandsTest, EachCommandOpensTheRateWindowOnlyWhereItsFlagsAllow) {
  struct Case {
    const char* command;
    std::function<void()> call;
    bool enabled;
    bool shown;     // SHOW_RATE_CONTROLLER before
    bool notRated;  // NOT_RATED before
    bool opens;
    bool shownAfter;
  };
  const auto review = [] { ZorvanSDK::applicationReview(); };
  const auto additional = [] { ZorvanSDK::additionalApplicationReview(); };
  const auto forced = [] { ZorvanSDK::forcedApplicationReview(); };
  // With reviews enabled, applicationReview opens if the window was not shown before,
  // additionalApplicationReview also if it was shown but NOT_RATED is set, and
  // forcedApplicationReview regardless of the flags. The first sets SHOW_RATE_CONTROLLER even when
  // disabled; the forced one leaves it as it was.
  const Case cases[] = {
      {"applicationReview", review, true, false, false, true, true},
      {"applicationReview", review, true, true, true, false, true},
      {"applicationReview", review, false, false, false, false, true},
      {"additionalApplicationReview", additional, true, false, false, true, true},
      {"additionalApplicationReview", additional, true, true, false, false, true},
      {"additionalApplicationReview", additional, true, true, true, true, true},
      {"additionalApplicationReview", additional, false, true, true, false, true},
      {"forcedApplicationReview", forced, true, true, false, true, true},
      {"forcedApplicationReview", forced, true, false, false, true, false},
      {"forcedApplicationReview", forced, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + (c.enabled ? " enabled" : " disabled") + (c.shown ? " shown" : "") +
                 (c.notRated ? " not-rated" : ""));
    auto info = gameInfo();
    info["ZorvanAppReviewEnabled"] = c.enabled;
    startFacade(info);
    auto storage = container_->resolve<ZorvanStorageDataProtocol>();
    // A false column writes nothing, so the command meets a missing key, as on a first run.
    if (c.shown) storage->saveBool(true, "SHOW_RATE_CONTROLLER");
    if (c.notRated) storage->saveBool(true, "NOT_RATED");
    c.call();
    // The count is exact: a window opened twice fails too.
    EXPECT_EQ(timeline_->count("router showMainRateView 0"), c.opens ? 1 : 0);
    EXPECT_EQ(storage->loadBool("SHOW_RATE_CONTROLLER"), c.shownAfter);
    if (c.opens) {
      EXPECT_TRUE(facade_->appReviewEnabled());
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ReviewCommandsTest, TheTroublesDialogOpensWithoutAnyGate) {
  startFacade();
  // Called with default settings and no stored flags, unlike the commands above.
  ZorvanSDK::showTroublesDialog();
  EXPECT_EQ(timeline_->count("router showTroublesDialogView"), 1);
}

}  // namespace
}  // namespace zorvan
