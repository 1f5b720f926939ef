#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/runtime/Executor.h"

namespace zorvan::platform {
namespace {

// An object that owns its worker, as the outside clients do: its last reference may go away
// inside one of its own tasks, which destroys the executor on the thread that runs the task.
struct Owner {
  Executor executor{"owner"};
};

TEST(ExecutorTest, AnOwnerReleasedInsideItsOwnTaskLetsTheThreadFinishSafely) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<bool> released{false};
    std::atomic<bool> done{false};
    auto owner = std::make_shared<Owner>();
    auto last = owner;
    // The poster still holds the owner while it posts, as the clients do; the task then holds
    // the last reference and lets it go.
    owner->executor.post([last = std::move(last), &released, &done]() mutable {
      while (!released) std::this_thread::yield();
      last.reset();
      done = true;
    });
    owner.reset();
    released = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    ASSERT_TRUE(done);
  }
}

}  // namespace
}  // namespace zorvan::platform
