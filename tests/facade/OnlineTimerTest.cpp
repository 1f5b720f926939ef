/*
 * Checks the repeating timer that sends sdk_online once a minute, by moving the fixture's clock
 * and counting analytics lines in the timeline. Finishing start-up or entering the foreground
 * starts the timer, entering the background stops it, and overlapping starts must leave a single
 * one.
 */
#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include <thread>

#include "support/facade/FacadeFixture.h"

namespace zorvan {
namespace {

using testing::FacadeFixture;

constexpr const char* kOnline = "analytics trackEvent sdk_online";

class OnlineTimerTest : public FacadeFixture {
 protected:
  int onlineEvents() const { return timeline_->count(kOnline); }
  // Advances in one-minute steps, so each step reaches one tick of the timer.
  void minutes(int n) {
    for (int i = 0; i < n; ++i) advance(platform::seconds(60));
  }
};

TEST_F(OnlineTimerTest, OneTimerSendsOnlineEveryMinuteInTheForegroundOnly) {
  startFacade();
  ASSERT_TRUE(initializeAndWait());
  EXPECT_TRUE(facade_->hasOnlineTimer());
  advance(platform::seconds(59));
  EXPECT_EQ(onlineEvents(), 0);
  advance(platform::seconds(1));
  EXPECT_EQ(onlineEvents(), 1);
  EXPECT_TRUE(timeline_->contains("log Zorvan send event sdk_online success"));
  minutes(2);
  EXPECT_EQ(onlineEvents(), 3);

  ZorvanSDK::sceneDidEnterBackground();
  EXPECT_TRUE(timeline_->contains("analytics trackEvent sdk_app_hidden"));
  EXPECT_FALSE(facade_->hasOnlineTimer());
  minutes(5);
  EXPECT_EQ(onlineEvents(), 3);

  // Foreground twice: still one timer.
  ZorvanSDK::sceneWillEnterForeground();
  ZorvanSDK::sceneWillEnterForeground();
  // Two timers would add 4 events here instead of 2, giving 7.
  minutes(2);
  EXPECT_EQ(onlineEvents(), 5);
}

TEST_F(OnlineTimerTest, AForegroundBeforeTheStartUpEndsLeavesOneTimer) {
  startFacade();
  ZorvanSDK::initialize(game_);
  // Start-up is still running, so both it and this call want a timer.
  ZorvanSDK::sceneWillEnterForeground();
  ASSERT_TRUE(waitForInitializeResult());
  minutes(1);
  EXPECT_EQ(onlineEvents(), 1);
}

TEST_F(OnlineTimerTest, AForegroundOnAnotherThreadStillTicksOnTheMainRunLoop) {
  startFacade();
  // Joined at once, so the timer must outlive the thread that started it.
  std::thread([] { ZorvanSDK::sceneWillEnterForeground(); }).join();
  ASSERT_TRUE(facade_->hasOnlineTimer());
  // Only this thread runs the main loop.
  minutes(1);
  EXPECT_EQ(onlineEvents(), 1);
}

}  // namespace
}  // namespace zorvan
