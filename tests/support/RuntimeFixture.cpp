/*
 * Installs a test clock, log sink and container process-wide for each test, and offers helpers
 * that run the main loop under that clock.
 */
#include "support/RuntimeFixture.h"

#include "platform/ui/ApplicationScenes.h"

namespace zorvan::testing {

void RuntimeFixture::SetUp() {
  clock_ = std::make_shared<platform::ManualClock>();
  platform::setClock(clock_);
  log_ = std::make_shared<platform::CaptureLogSink>();
  platform::setLogSink(log_);
  container_ = std::make_shared<Container>();
  Container::setShared(container_);
  platform::RunLoop::main().reset();
}

void RuntimeFixture::TearDown() {
  // Pending work goes while the test's clock, sink and container are still installed, so anything
  // it touches on its way out finds them.
  platform::RunLoop::main().reset();
  // The application's window, when a test launched through the host, leaves with the test.
  platform::ApplicationScenes::shared().reset();
  Container::setShared(nullptr);
  platform::setLogSink(nullptr);
  platform::setClock(nullptr);
}

void RuntimeFixture::advance(platform::Duration by) {
  clock_->advance(by);
  drainMain();
}

bool RuntimeFixture::timerArmedIn(platform::Duration in, platform::Duration timeout) {
  // Fixed once, before waiting: with the clock at 100 s and `in` at 5 s, the timer looked for is
  // due at 105 s.
  const auto at = clock_->now() + in;
  return runUntil([&] { return platform::RunLoop::main().hasTimerAt(at); }, timeout);
}

void RuntimeFixture::drainMain() {
  // The cap ends the loop after 1000 turns if work keeps queueing more work.
  for (int i = 0; i < 1000 && platform::RunLoop::main().runOnce() > 0; ++i) {
  }
}

bool RuntimeFixture::runUntil(const std::function<bool()>& done, platform::Duration timeout) {
  return platform::RunLoop::main().runUntil(done, timeout);
}

}  // namespace zorvan::testing
