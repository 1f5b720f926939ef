#pragma once

#include <atomic>
#include <memory>

#include <zorvan/ZorvanConnectionManagerProtocol.h>

#include "analytics/RecordingSinks.h"
#include "support/EmulatorFixture.h"
#include "support/FakeJsonConfig.h"
#include "support/TestApplication.h"
#include "support/facade/RecordingDelegate.h"
#include "support/facade/Timeline.h"
#include "telemetry/analytics/ZorvanAnalytics.h"

namespace zorvan::testing {

class SwitchableConnectionManager final : public ZorvanConnectionManagerProtocol {
 public:
  bool internetConnected() override { return online.load(); }
  std::atomic<bool> online{true};
};

// The analytics fan-out over the real buffer, storage and monitoring client against the emulator;
// the outside sinks record what they are handed. The game's delegate is set by the test.
class AnalyticsFixture : public EmulatorFixture {
 protected:
  static constexpr const char* kDeviceId = "6F9619FF-8B86-4011-B42D-00C04FC964FF";

  void SetUp() override;
  void TearDown() override;

  // A fresh container with the services, as a new process would have them; the stores are
  // reopened from the same data directory.
  void restart();
  // Registers the services in the current container; the outside sinks are the recording ones
  // unless a test registered others before.
  virtual void registerServices();
  std::shared_ptr<ZorvanAnalytics> analytics();
  // Tracks, then waits until the fan-out handed everything on and the monitoring service holds
  // `monitored` events in all.
  void track(const std::string& name, const std::optional<Value>& values = std::nullopt);
  bool waitForMonitoring(std::size_t count);
  std::vector<Value> monitoring() { return emulator_.monitoring().events(); }
  // The game's delegate as the facade would answer it; none by default.
  void setGame(std::shared_ptr<ZorvanDelegate> game);

  std::unique_ptr<TestApplication> app_;
  std::shared_ptr<Timeline> timeline_ = std::make_shared<Timeline>();
  std::shared_ptr<SinkCalls> sinks_ = std::make_shared<SinkCalls>();
  std::shared_ptr<RecordingFirebase> firebase_;
  std::shared_ptr<RecordingAdjust> adjust_;
  std::shared_ptr<RecordingTiktok> tiktok_;
  std::shared_ptr<ScriptedIdfaManager> idfa_;
  std::shared_ptr<FakeJsonConfig> config_;
  std::shared_ptr<SwitchableConnectionManager> network_;
};

}  // namespace zorvan::testing
