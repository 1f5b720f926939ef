#pragma once

#include <functional>
#include <string>

#include "support/facade/FacadeFixture.h"

namespace zorvan::testing {

// A game whose application carries the emulator's Firebase project (GoogleService-Info.plist),
// launched and, on request, initialised against the emulator.
class EngagementFixture : public FacadeFixture {
 protected:
  // Installs the game with its Firebase file, forwards the launch.
  void launchGame(const Value& info = gameInfo());
  // As a new process would: the same application directory and data, a fresh container and facade.
  void relaunchGame();
  // Runs the main queue until done() (for answers that arrive on other threads).
  bool eventually(const std::function<bool()>& done) { return runUntil(done, std::chrono::seconds(10)); }
  // Log lines captured so far that contain the text.
  int logCount(const std::string& text) const;
};

}  // namespace zorvan::testing
