#pragma once

#include <memory>

#include <zorvan/Value.h>

#include "sdk/facade/ZorvanSDKInstance.h"
#include "emulator/Emulator.h"
#include "support/RuntimeFixture.h"
#include "support/TestApplication.h"
#include "support/facade/RecordingDelegate.h"
#include "support/facade/RecordingServices.h"
#include "support/facade/Timeline.h"

namespace zorvan::testing {

// A game in a test: its own application directory and Info.plist, the emulator as the
// publisher's services, a fresh facade over a fresh container, and one timeline in which the
// game's callbacks, log lines, storage writes, sent requests and stand-in calls appear in order.
class FacadeFixture : public RuntimeFixture {
 protected:
  static constexpr const char* kClientId = "demo-client";
  static constexpr const char* kParameterSet = "demo";

  void SetUp() override;
  void TearDown() override;

  // The game's Info.plist: client id, parameter-set name, development mode.
  static Value gameInfo();
  // Installs the application, then the facade with its storage and connection recording and a
  // router that only records.
  void startFacade(const Value& info = gameInfo());
  // A new process of the same game: the stores reopened from disk, a fresh container and facade.
  void restartFacade();
  // The parameter set the emulator answers for the game.
  void setParameters(const Value& parameters);
  bool launch();
  // Runs the main queue until the game heard the initialisation result (false after a time-out).
  bool waitForInitializeResult();
  // initialize with the recording game, then waits for the result.
  bool initializeAndWait();
  // Waits until the analytics handed on every event tracked so far (its entries are
  // "analytics <call>" in the timeline as the calls arrive).
  void waitForAnalytics();

  std::shared_ptr<Timeline> timeline_ = std::make_shared<Timeline>();
  std::shared_ptr<RecordingDelegate> game_;
  std::unique_ptr<emulator::Emulator> emulator_;
  std::unique_ptr<TestApplication> app_;
  std::shared_ptr<ZorvanSDKInstance> facade_;

  // The facade over the current container, with the recording services (a restart calls it again).
  void installServices();
  // Requests of the library's services still waiting for their answer.
  std::size_t requestsInFlight() const;

 private:
  std::shared_ptr<RecordingConnection> connection_;
};

}  // namespace zorvan::testing
