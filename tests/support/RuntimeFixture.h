#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/container/Container.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan::testing {

// A clean process state for one test: manual clock, captured log, fresh container, empty main queue.
class RuntimeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Moves the manual clock and runs the main queue's turn for it.
  void advance(platform::Duration by);
  // Runs the main queue until a timer is set to fire `in` from now. Work of another thread that
  // arms a timer reads the clock first: an advance in between would leave its timer a whole `in`
  // behind, so a test that advances past such a timer waits for it first.
  bool timerArmedIn(platform::Duration in, platform::Duration timeout = std::chrono::seconds(10));
  // Drains the main queue until nothing is left to run now.
  void drainMain();
  // Runs the main queue until done() or a real-time timeout (for work of other threads).
  bool runUntil(const std::function<bool()>& done, platform::Duration timeout = std::chrono::seconds(10));

  std::shared_ptr<platform::ManualClock> clock_;
  std::shared_ptr<platform::CaptureLogSink> log_;
  std::shared_ptr<Container> container_;
};

}  // namespace zorvan::testing
