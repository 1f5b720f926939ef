/*
 * Configures the default Firebase app from the application's property list; a failure clears the
 * initialized flag and is logged, while success leaves the flag for the caller to set.
 */
#include "telemetry/firebase/ZorvanFirebase.h"

#include "platform/firebase/FirebaseApp.h"

namespace zorvan {

bool ZorvanFirebase::configureDefaultApp() {
  auto path = bundle()->mainPath("GoogleService-Info", "plist");
  if (!path) {
    initialized_.store(false);
    logger_->verboseError("Firebase is off: the application has no GoogleService-Info.plist", std::nullopt);
    return false;
  }
  std::string problem;
  auto options = platform::readFirebaseOptions(*path, &problem);
  if (!options) {
    initialized_.store(false);
    logger_->verboseError("Firebase is off: GoogleService-Info.plist cannot be used (" + problem + ")", std::nullopt);
    return false;
  }
  // Copied first, because the options are moved away in the next step and the log line still needs
  // the id.
  const std::string appId = options->googleAppId;
  // False means that an app exists already; it is kept and this still counts as success.
  if (!platform::configureFirebaseApp(std::move(*options))) {
    logger_->verbose("Firebase app is configured already");
    return true;
  }
  logger_->verbose("Firebase app configured: " + appId);
  return true;
}

}  // namespace zorvan
