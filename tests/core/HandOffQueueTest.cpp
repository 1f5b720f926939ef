#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/handoff/HandOffQueue.h"
#include "support/Gate.h"

namespace zorvan {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::Gate;

constexpr auto kBound = std::chrono::seconds(60);

// What the consumer was given, batch by batch.
struct Consumed {
  struct Batch {
    std::vector<int> items;
    std::uint64_t refused;
    std::thread::id thread;
  };
  std::mutex mutex;
  std::vector<Batch> batches;

  HandOffQueue<int>::Consume consumer(std::shared_ptr<Gate> gate = nullptr) {
    return [this, gate](std::vector<int>& items, std::uint64_t refused) {
      {
        std::lock_guard lock(mutex);
        batches.push_back({items, refused, std::this_thread::get_id()});
      }
      if (gate) gate->pass();
    };
  }
  std::vector<int> items() {
    std::lock_guard lock(mutex);
    std::vector<int> all;
    for (const auto& b : batches) all.insert(all.end(), b.items.begin(), b.items.end());
    return all;
  }
  std::uint64_t refused() {
    std::lock_guard lock(mutex);
    std::uint64_t sum = 0;
    for (const auto& b : batches) sum += b.refused;
    return sum;
  }
};

TEST(HandOffQueueTest, ItemsFromSeveralThreadsArriveOnTheConsumersThreadEachInItsOrder) {
  Consumed consumed;
  HandOffQueue<int> queue("test.handoff", {100'000, 1ms, 50ms});
  queue.start(consumed.consumer());
  constexpr int kProducers = 4, kEach = 2'000;
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&queue, p] {
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE(queue.push(p * kEach + i));
    });
  }
  for (auto& t : producers) t.join();
  ASSERT_TRUE(queue.waitUntilIdle(kBound));

  std::map<int, int> next;  // producer -> the item it must send next
  for (int item : consumed.items()) {
    const int producer = item / kEach;
    EXPECT_EQ(item, producer * kEach + next[producer]++);
  }
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kEach);
  for (const auto& batch : consumed.batches) EXPECT_NE(batch.thread, std::this_thread::get_id());
}

TEST(HandOffQueueTest, PushesBeyondTheCapacityAreRefusedWithoutWaitingAndCountedOnce) {
  Consumed consumed;
  auto gate = std::make_shared<Gate>();
  HandOffQueue<int> queue("test.handoff", {8, 1ms, 50ms});
  EXPECT_FALSE(queue.push(-1));  // nothing consumes yet
  queue.start(consumed.consumer(gate));
  ASSERT_TRUE(queue.push(0));
  ASSERT_TRUE(gate->waitEntered());  // the consumer holds item 0 and waits

  std::vector<bool> accepted;
  for (int i = 1; i <= 13; ++i) accepted.push_back(queue.push(int{i}));
  EXPECT_EQ(std::count(accepted.begin(), accepted.end(), true), 8);
  EXPECT_EQ(std::count(accepted.begin(), accepted.end(), false), 5);

  gate->open();
  ASSERT_TRUE(queue.waitUntilIdle(kBound));
  EXPECT_TRUE(queue.push(100));
  ASSERT_TRUE(queue.waitUntilIdle(kBound));
  EXPECT_THAT(consumed.items(), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 100));
  std::lock_guard lock(consumed.mutex);
  ASSERT_EQ(consumed.batches.size(), 4u);
  EXPECT_EQ(consumed.batches[0].refused, 0u);
  EXPECT_EQ(consumed.batches[1].refused, 0u);
  // Told once the burst was consumed, on its own.
  EXPECT_TRUE(consumed.batches[2].items.empty());
  EXPECT_EQ(consumed.batches[2].refused, 5u);
  EXPECT_EQ(consumed.batches[3].refused, 0u);
}

TEST(HandOffQueueTest, ABurstThatTakesSeveralBatchesToCatchUpIsToldItsRefusalsOnce) {
  Consumed consumed;
  Gate first, second;
  testing::OpenAtEnd openFirst{first}, openSecond{second};
  auto record = consumed.consumer();
  HandOffQueue<int> queue("test.handoff", {8, 1ms, 50ms});
  queue.start([&](std::vector<int>& items, std::uint64_t refused) {
    record(items, refused);
    if (!items.empty() && items.front() == 0) first.pass();
    if (!items.empty() && items.front() == 1) second.pass();
  });
  ASSERT_TRUE(queue.push(0));
  ASSERT_TRUE(first.waitEntered());
  for (int i = 1; i <= 10; ++i) queue.push(int{i});  // 1-8 wait, 2 refused
  first.open();
  ASSERT_TRUE(second.waitEntered());  // the consumer holds 1-8; the queue is empty again
  for (int i = 11; i <= 25; ++i) queue.push(int{i});  // 11-18 wait, 7 refused
  second.open();
  ASSERT_TRUE(queue.waitUntilIdle(kBound));

  std::lock_guard lock(consumed.mutex);
  std::vector<std::uint64_t> told;
  for (const auto& batch : consumed.batches) {
    if (batch.refused > 0) told.push_back(batch.refused);
  }
  EXPECT_THAT(told, ElementsAre(9u));
  EXPECT_TRUE(consumed.batches.back().items.empty());
}

TEST(HandOffQueueTest, ALingeringConsumerIsNotWaitedForByIdleWaitsOrStop) {
  // The consumer looks for work once an hour and lingers as long: neither a wait for idle nor the
  // stop may wait for its next look.
  Consumed consumed;
  auto queue = std::make_unique<HandOffQueue<int>>(
      "test.handoff", HandOffLimits{100, std::chrono::hours(1), std::chrono::hours(1)});
  queue->start(consumed.consumer());
  ASSERT_TRUE(queue->push(1));
  ASSERT_TRUE(queue->waitUntilIdle(kBound));
  ASSERT_TRUE(queue->push(2));  // found by the lingering consumer, which nobody woke
  ASSERT_TRUE(queue->waitUntilIdle(kBound));
  ASSERT_TRUE(queue->push(3));
  queue->stop();  // consumes 3 first
  EXPECT_THAT(consumed.items(), ElementsAre(1, 2, 3));
  EXPECT_FALSE(queue->push(4));
  queue.reset();
  EXPECT_THAT(consumed.items(), ElementsAre(1, 2, 3));
}

// The owner of a queue, released by its last holder inside a batch on the consumer's own thread.
struct Owner {
  explicit Owner(Consumed& consumed) : consumed(consumed) {}
  ~Owner() { queue.stop(); }
  Consumed& consumed;
  HandOffQueue<int> queue{"test.handoff", {100, 1ms, std::chrono::hours(1)}};
};

TEST(HandOffQueueTest, AnOwnerReleasedOnTheConsumersThreadConsumesWhatIsLeftThere) {
  Consumed consumed;
  auto gate = std::make_shared<Gate>();
  auto owner = std::make_shared<Owner>(consumed);
  auto inner = consumed.consumer(gate);
  owner->queue.start([weak = std::weak_ptr<Owner>(owner), inner](std::vector<int>& items, std::uint64_t refused) {
    auto self = weak.lock();  // the last holder once the test let go
    inner(items, refused);
  });
  ASSERT_TRUE(owner->queue.push(1));
  ASSERT_TRUE(gate->waitEntered());
  ASSERT_TRUE(owner->queue.push(2));
  std::weak_ptr<Owner> watch = owner;
  owner.reset();  // the batch still holds it
  gate->open();
  // Destroyed on the consumer's thread, item 2 consumed there, the thread ended without a join.
  const auto until = std::chrono::steady_clock::now() + kBound;
  while ((!watch.expired() || consumed.items().size() < 2) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(watch.expired());
  EXPECT_THAT(consumed.items(), ElementsAre(1, 2));
}

}  // namespace
}  // namespace zorvan
