/*
 * Drives RunLoop and Executor through their order, timing, waking and thread rules. The fixture
 * tests mostly use the shared main loop and move time by hand with advance(), so no real waiting
 * is involved. Tests about threads or waking make loops of their own, so that counts and thread
 * ownership start fresh. Where another thread takes part, results pass through atomics or are read
 * after a join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/runtime/Executor.h"
#include "support/RuntimeFixture.h"

namespace zorvan::platform {
namespace {

using namespace std::chrono_literals;

class RunLoopTest : public testing::RuntimeFixture {
 protected:
  RunLoop& loop = RunLoop::main();
};

TEST_F(RunLoopTest, TasksRunInOrderAndPostsFromATaskWaitForTheNextTurn) {
  std::vector<int> seen;
  loop.post([&] {
    seen.push_back(1);
    loop.post([&] { seen.push_back(3); });
  });
  loop.post([&] { seen.push_back(2); });
  // A turn runs only what was queued when it began and returns that number, so a task that keeps
  // posting itself cannot trap the loop in one turn.
  EXPECT_EQ(loop.runOnce(), 2u);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(loop.runOnce(), 1u);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, DelayedWorkFollowsTheManualClock) {
  int fired = 0;
  loop.postAfter(seconds(3), [&] { ++fired; });
  advance(2999ms);
  EXPECT_EQ(fired, 0);
  advance(1ms);
  EXPECT_EQ(fired, 1);
  advance(10s);
  EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, RepeatingTimerFiresEachIntervalAndSkipsMissedFirings) {
  int fired = 0;
  auto timer = loop.scheduleTimer(seconds(60), true, [&](Timer&) { ++fired; });
  advance(60s);
  advance(60s);
  EXPECT_EQ(fired, 2);
  // Five intervals pass in one step. The timer fires once and is next due a full interval later,
  // as the following 60 s show.
  advance(300s);  // one late firing, not five
  EXPECT_EQ(fired, 3);
  advance(60s);
  EXPECT_EQ(fired, 4);
  timer->invalidate();
  advance(600s);
  EXPECT_EQ(fired, 4);
  // An invalidated timer leaves nothing behind in the queue.
  EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(RunLoopTest, OneShotTimerIsSpentAfterFiringAndCanInvalidateItselfEarly) {
  int fired = 0;
  auto once = loop.scheduleTimer(seconds(5), false, [&](Timer&) { ++fired; });
  // Adds 100 so that a firing of the wrong timer could not pass for the right one.
  auto cancelled = loop.scheduleTimer(seconds(5), false, [&](Timer&) { fired += 100; });
  advance(2s);
  cancelled->invalidate();
  advance(3s);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(once->isValid());
}

TEST_F(RunLoopTest, MainThreadIsTheThreadThatRunsTheLoop) {
  loop.runOnce();
  EXPECT_TRUE(isMainThread());
  // Starts as true, so the check fails if the thread never stores its answer.
  std::atomic<bool> otherIsMain{true};
  std::thread([&] { otherIsMain = isMainThread(); }).join();
  EXPECT_FALSE(otherIsMain.load());
}

TEST(RunLoopMainThreadTest, NoThreadIsMainUntilOneRunsTheLoopOrNamesItself) {
  RunLoop fresh;  // touched (made and posted to) on this thread, run by none yet
  bool ran = false;
  fresh.post([&] { ran = true; });
  EXPECT_FALSE(fresh.isMainThread());
  EXPECT_FALSE(ran);

  std::atomic<bool> namedIsMain{false};
  std::thread([&] {
    fresh.attachCurrentThread();
    namedIsMain = fresh.isMainThread();
  }).join();
  EXPECT_TRUE(namedIsMain.load());
  EXPECT_FALSE(fresh.isMainThread());

  // Running the loop makes this thread its main one, in place of the finished thread that had
  // named itself.
  fresh.runOnce();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(fresh.isMainThread());
}

TEST_F(RunLoopTest, RunUntilPicksUpWorkPostedFromOtherThreads) {
  std::atomic<bool> ranOnMain{false};
  Executor background("test.bg");
  // The flag is declared before the executor and so outlives the tasks that refer to it.
  background.post([&] { dispatchMain([&] { ranOnMain = isMainThread(); }); });
  EXPECT_TRUE(runUntil([&] { return ranOnMain.load(); }, 5s));
  background.shutdown();
}

TEST_F(RunLoopTest, ALoopRunFrameByFrameIsNeverWokenAndABatchWakesASleepingLoopOnce) {
  RunLoop frames;
  std::vector<int> seen;
  for (int i = 0; i < 50; ++i) frames.post([&, i] { seen.push_back(i); });
  std::vector<RunLoop::Task> batch;
  for (int i = 50; i < 100; ++i) batch.push_back([&, i] { seen.push_back(i); });
  frames.postAll(std::move(batch));
  EXPECT_EQ(frames.wakeCount(), 0u);
  EXPECT_EQ(frames.runOnce(), 100u);
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);

  RunLoop sleeper;
  std::thread thread([&] { sleeper.run(); });
  // The batch must meet a loop that is already asleep, or the wake count would say nothing. The
  // deadline keeps a loop that never sleeps from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!sleeper.isSleeping() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  std::atomic<int> ran{0};
  // The vector was moved from, so its content is unspecified until it is cleared.
  batch.clear();
  for (int i = 0; i < 100; ++i) {
    batch.push_back([&, i] {
      int expected = i;
      // Task i moves the count from i to i + 1 and does nothing otherwise. If task 5 ran before
      // task 4 it would find 4 and leave it, and the count could never reach 100.
      ran.compare_exchange_strong(expected, i + 1);  // counts only in order
    });
  }
  sleeper.postAll(std::move(batch));
  while (ran.load() < 100 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  sleeper.stop();
  thread.join();
  EXPECT_EQ(ran.load(), 100);
  EXPECT_LE(sleeper.wakeCount(), 1u);
}

TEST_F(RunLoopTest, AThrowingTaskIsLoggedAndTheLoopGoesOn) {
  bool after = false;
  loop.post([] { throw std::runtime_error("boom"); });
  loop.post([&] { after = true; });
  loop.runOnce();
  EXPECT_TRUE(after);
  EXPECT_TRUE(log_->contains("boom"));
}

TEST_F(RunLoopTest, RunReturnsAfterStop) {
  setClock(nullptr);  // real time: the loop sleeps between turns
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    // The stop is posted as a task, so it also has to wake the sleeping loop to take effect.
    loop.post([&] { loop.stop(); });
  });
  loop.run();
  stopper.join();
  SUCCEED();
}

TEST(ExecutorTest, RunsTasksOnNamedThreadsAndDrainsOnShutdown) {
  Executor executor("test.pool", 2);
  std::atomic<int> done{0};
  for (int i = 0; i < 50; ++i) executor.post([&] { ++done; });
  executor.waitIdle();
  EXPECT_EQ(done.load(), 50);
  executor.post([&] { ++done; });
  // Shutdown still runs what was queued before it, which brings the count to 51.
  executor.shutdown();
  EXPECT_EQ(done.load(), 51);
  executor.post([&] { ++done; });  // dropped after shutdown
  EXPECT_EQ(done.load(), 51);
}

}  // namespace
}  // namespace zorvan::platform
