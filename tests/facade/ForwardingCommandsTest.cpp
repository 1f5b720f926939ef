#include <gtest/gtest.h>

#include <functional>

#include <zorvan/ZorvanSDK.h>

#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/ui/ViewController.h"
#include "support/facade/FacadeFixture.h"

namespace zorvan {
namespace {

using testing::FacadeFixture;

class ForwardingCommandsTest : public FacadeFixture {
 protected:
  // What the game heard but the start-up's own answers.
  std::vector<std::string> forwarded() const {
    auto heard = timeline_->withPrefix("game.");
    std::erase_if(heard, [](const std::string& e) {
      return e.rfind("game.zorvanOnInitializeResult", 0) == 0 || e.rfind("game.zorvanOnGetProductsWithResult", 0) == 0;
    });
    return heard;
  }
};

TEST_F(ForwardingCommandsTest, TheGuestSessionResetStampsNowInSecondsSince1970) {
  startFacade();
  clock_->setSecondsSince1970(1'765'000'000.25);
  facade_->resetGuestSessionTimeout();
  EXPECT_DOUBLE_EQ(container_->resolve<ZorvanStorageDataProtocol>()->loadDouble("last_init"), 1'765'000'000.25);
  EXPECT_TRUE(timeline_->contains("storage saveDouble last_init"));
}

TEST_F(ForwardingCommandsTest, TheGamesEventsReachAnalyticsButOneNamedAsTheLibrarysPurchase) {
  startFacade();
  timeline_->clear();
  ZorvanSDK::analyticsTrackWithEvent("level_up", Value{{"level", 3}});
  // Only the library reports confirmed purchases: the game's own would count one twice.
  ZorvanSDK::analyticsTrackWithEvent("sdk_purchase", Value{{"af_revenue", "9.99"}, {"af_currency", "EUR"}});
  ZorvanSDK::analyticsTrackWithEvent("sdk_purchase", std::nullopt);
  // Names that only resemble it are the game's.
  ZorvanSDK::analyticsTrackWithEvent("sdk_purchase_done", std::nullopt);
  ZorvanSDK::analyticsTrackWithEvent("SDK_PURCHASE", std::nullopt);
  EXPECT_EQ(timeline_->withPrefix("analytics trackEvent"),
            (std::vector<std::string>{"analytics trackEvent level_up {\"level\":3}", "analytics trackEvent sdk_purchase_done",
                                      "analytics trackEvent SDK_PURCHASE"}));
}

// Each forwarding duty answers on the main queue, never at once, with the delegate set when the
// answer runs: none is dropped, one set after the call is used.
TEST_F(ForwardingCommandsTest, EachForwardedCallbackReachesTheDelegateSetWhenItRuns) {
  struct Case {
    const char* name;
    std::function<void(ZorvanSDKInstance&)> call;
    const char* heard;  // nullptr: the game hears nothing
  };
  const Case cases[] = {
      {"conversion data", [](ZorvanSDKInstance& f) { f.conversionData(Value{{"af_status", "Organic"}}); },
       "game.zorvanOnGetAnalyticsWithConversionData {\"af_status\":\"Organic\"}"},
      {"no conversion data", [](ZorvanSDKInstance& f) { f.conversionData(std::nullopt); }, nullptr},
      {"presentation request",
       [](ZorvanSDKInstance& f) { f.shouldPresent(std::make_shared<platform::ViewController>()); },
       "game.zorvanShouldPresentWithViewController"},
      // Before the start-up ended an invitation's result is refused with code 7 and no result.
      {"invite before initialisation", [](ZorvanSDKInstance& f) { f.onInvite("friend-42", std::nullopt); },
       "game.zorvanOnInviteWithResult error 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startFacade();
    c.call(*facade_);
    ZorvanSDK::initialize(game_);  // sets the delegate; the answer has not run yet
    EXPECT_TRUE(forwarded().empty());
    drainMain();
    const auto all = forwarded();
    if (c.heard) {
      EXPECT_EQ(all, std::vector<std::string>{c.heard});
    } else {
      EXPECT_TRUE(all.empty());
    }
    TearDown();
    SetUp();
  }
}

TEST_F(ForwardingCommandsTest, WithoutADelegateNothingIsHeardAndAfterTheStartUpAnInviteCarriesItsValues) {
  startFacade();
  facade_->conversionData(Value{{"af_status", "Organic"}});
  facade_->shouldPresent(std::make_shared<platform::ViewController>());
  facade_->onInvite("friend-42", std::nullopt);
  drainMain();
  EXPECT_TRUE(forwarded().empty());

  ASSERT_TRUE(initializeAndWait());
  facade_->onInvite("friend-42", std::nullopt);
  facade_->onInvite(std::nullopt, Error::make(10));
  drainMain();
  EXPECT_EQ(timeline_->withPrefix("game.zorvanOnInviteWithResult"),
            (std::vector<std::string>{"game.zorvanOnInviteWithResult friend-42", "game.zorvanOnInviteWithResult error 10"}));
}

}  // namespace
}  // namespace zorvan
