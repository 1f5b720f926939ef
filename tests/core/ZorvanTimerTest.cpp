/*
 * Checks that ZorvanTimer tells its delegate once when its time has passed, and that stopping,
 * restarting or destroying it cancels what was armed. The fixture sets a delegate and 5 seconds
 * before each test; a test then calls start() and moves time on with advance(), so no real waiting
 * is involved and the delegate's count shows what fired.
 */
#include <gtest/gtest.h>

#include "core/timer/ZorvanTimer.h"
#include "support/RuntimeFixture.h"

namespace zorvan {
namespace {

using platform::seconds;

class CountingDelegate : public ZorvanTimerDelegate {
 public:
  void timeOut() override { ++count; }
  int count = 0;
};

class ZorvanTimerTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    timer_.setDelegate(delegate_);
    timer_.setTime(5.0);
  }
  std::shared_ptr<CountingDelegate> delegate_ = std::make_shared<CountingDelegate>();
  ZorvanTimer timer_;
};

TEST_F(ZorvanTimerTest, FiresOnceAfterItsTime) {
  timer_.start();
  advance(seconds(4.9));
  EXPECT_EQ(delegate_->count, 0);
  advance(seconds(0.1));
  EXPECT_EQ(delegate_->count, 1);
  advance(seconds(60));
  EXPECT_EQ(delegate_->count, 1);
  // Spent, but still held until the holder clears it.
  ASSERT_NE(timer_.timer(), nullptr);
  EXPECT_FALSE(timer_.timer()->isValid());
}

TEST_F(ZorvanTimerTest, StoppedBeforeItsTimeNeverFires) {
  timer_.start();
  advance(seconds(2));
  timer_.stop();
  EXPECT_EQ(timer_.timer(), nullptr);
  advance(seconds(10));
  EXPECT_EQ(delegate_->count, 0);
}

TEST_F(ZorvanTimerTest, ARestartReplacesTheArmedTimer) {
  timer_.start();
  advance(seconds(3));
  timer_.start();
  // If the first timer were still armed, it would fire at 5 s, two seconds into this step.
  advance(seconds(4.9));  // 7.9 s after the first start
  EXPECT_EQ(delegate_->count, 0);
  advance(seconds(0.1));
  EXPECT_EQ(delegate_->count, 1);
  advance(seconds(10));
  EXPECT_EQ(delegate_->count, 1);

  timer_.start();  // armed again after firing
  advance(seconds(5));
  EXPECT_EQ(delegate_->count, 2);
}

TEST_F(ZorvanTimerTest, WithoutATimeStartDoesNothing) {
  timer_.setTime(std::nullopt);
  timer_.start();
  EXPECT_EQ(timer_.timer(), nullptr);
  advance(seconds(100));
  EXPECT_EQ(delegate_->count, 0);
}

TEST_F(ZorvanTimerTest, UnusualTimesNeitherCrashNorFireEarly) {
  timer_.setTime(-3.0);  // as soon as the main queue turns
  timer_.start();
  drainMain();
  EXPECT_EQ(delegate_->count, 1);

  timer_.setTime(1e300);
  timer_.start();
  advance(seconds(1e6));
  // The count is still 1 from the -3.0 case, so a huge time that wrapped round into an early one
  // would show as 2.
  EXPECT_EQ(delegate_->count, 1);

  timer_.setTime(std::numeric_limits<double>::quiet_NaN());
  timer_.start();
  advance(seconds(1e6));
  EXPECT_EQ(delegate_->count, 1);
}

TEST_F(ZorvanTimerTest, ADelegateOrTimerThatIsGoneHearsNothing) {
  timer_.start();
  delegate_.reset();  // held weakly
  advance(seconds(5));

  auto counter = std::make_shared<CountingDelegate>();
  {
    // Destroyed before its 1 s is up while counter lives on, so a timer that outlived its owner
    // would be counted.
    ZorvanTimer shortLived;
    shortLived.setDelegate(counter);
    shortLived.setTime(1.0);
    shortLived.start();
  }
  advance(seconds(5));
  EXPECT_EQ(counter->count, 0);
}

}  // namespace
}  // namespace zorvan
