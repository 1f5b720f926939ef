/*
 * Launches and relaunches a game with its Firebase file, and counts captured log lines.
 */
#include "telemetry/EngagementFixture.h"

#include "sdk/facade/FacadeTesting.h"
#include "platform/firebase/FirebaseApp.h"
#include "platform/http/HttpClient.h"
#include "support/GoogleServiceInfo.h"

namespace zorvan::testing {

void EngagementFixture::launchGame(const Value& info) {
  startFacade(info);
  writeGoogleServiceInfo(app_->applicationDirectory(), emulator_->firebaseProject().googleServiceInfo());
  launch();
}

void EngagementFixture::relaunchGame() {
  // The client and Firebase app are process-wide, so they are cleared before the facade restarts.
  platform::shutdownHttpClient();
  platform::setHttpClient(nullptr);
  platform::resetFirebaseApp();
  restartFacade();
  launch();
}

int EngagementFixture::logCount(const std::string& text) const {
  int count = 0;
  // A line counts once, however often it contains the text.
  for (const auto& line : log_->lines()) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

}  // namespace zorvan::testing
