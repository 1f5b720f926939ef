/*
 * Hands the library, through the public host functions, what a phone's system would: an
 * application, links and push messages, and then checks what reaches the game. Links go straight
 * to ZorvanHost, while a push payload passes through a handler set by the test and from there to
 * ZorvanSDK. Queued main work is run by frames before results that may arrive later are read.
 */
#include <gtest/gtest.h>

#include <zorvan/ZorvanHost.h>
#include <zorvan/ZorvanSDK.h>

#include "commerce/xsolla/ZorvanXsollaBilling.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/application/Application.h"
#include "platform/push/RemoteNotificationHandler.h"
#include "platform/url/Url.h"
#include "support/facade/FacadeFixture.h"

namespace zorvan {
namespace {

class ZorvanHostTest : public testing::FacadeFixture {
 protected:
  void TearDown() override {
    // The handler captures a local of the test by reference, so it must be gone before anything
    // else can deliver a message.
    ZorvanHost::setRemoteNotificationHandler(nullptr);
    FacadeFixture::TearDown();
  }
  // The game's frames, with the public host only.
  void frames() {
    // Ends as soon as a pass runs nothing; the limit of 100 keeps work that queues itself again
    // from looping forever.
    for (int i = 0; i < 100 && ZorvanHost::runMainQueueOnce() > 0; ++i) {
    }
  }
};

// A game built from the installed headers alone reaches, through the host, what the phone's
// system would hand the library: its application, links and push messages.
TEST_F(ZorvanHostTest, TheGamesApplicationLinksAndPushMessagesReachTheLibrary) {
  startFacade();
  EXPECT_EQ(&ZorvanHost::application(), platform::Application::current().get());
  ZorvanSDK::initialize(game_);

  EXPECT_TRUE(ZorvanHost::openUrl("tinygame://invite/friend-42"));
  EXPECT_FALSE(ZorvanHost::openUrl("an invitation"));
  EXPECT_FALSE(ZorvanHost::openUrl("invite/friend-42")) << "a relative reference";
  frames();
  EXPECT_EQ(timeline_->withPrefix("game.zorvanOnRewardedInvite"),
            std::vector<std::string>{"game.zorvanOnRewardedInvite //invite/friend-42"});

  auto xsolla = container_->resolve<ZorvanXsollaBilling>();
  xsolla->setStartPay(true);
  // The host is taken from the configured billing address, so the link matches whatever that is
  // set to. The relative link is refused and, as the single result below shows, has no effect.
  const auto billing = *platform::Url::parse(serviceAddresses().billingProd)->host();
  EXPECT_FALSE(ZorvanHost::continueWebLink("payment_callback_success?status=paid"));
  EXPECT_TRUE(ZorvanHost::continueWebLink("https://" + billing + "/payment_callback_success?status=paid"));
  EXPECT_EQ(timeline_->withPrefix("game.zorvanOnPurchaseXsollaResult"),
            std::vector<std::string>{"game.zorvanOnPurchaseXsollaResult paid"});

  std::vector<Value> payloads;
  ZorvanHost::setRemoteNotificationHandler([&](const Value& payload, auto completion) {
    payloads.push_back(payload);
    ZorvanSDK::didReceiveRemoteNotification(payload, std::move(completion));
  });
  platform::deliverRemoteNotification(Value{{"gcm.message_id", "7"}});
  frames();
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(payloads[0], (Value{{"gcm.message_id", "7"}}));
}

}  // namespace
}  // namespace zorvan
