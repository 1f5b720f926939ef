/*
 * Keeps one process-wide set of options behind a mutex: it can be set only while empty, and
 * readers get their own copy.
 */
#include "platform/firebase/FirebaseApp.h"

#include <mutex>

namespace zorvan::platform {

namespace {

std::mutex& appMutex() {
  // Allocated once and never deleted, so it stays usable while static objects are destroyed at
  // exit.
  static auto* m = new std::mutex;
  return *m;
}
std::optional<FirebaseOptions>& defaultApp() {
  static auto* app = new std::optional<FirebaseOptions>;
  return *app;
}

}  // namespace

bool configureFirebaseApp(FirebaseOptions options) {
  std::lock_guard lock(appMutex());
  if (defaultApp()) return false;
  defaultApp() = std::move(options);
  return true;
}

std::optional<FirebaseOptions> firebaseApp() {
  std::lock_guard lock(appMutex());
  return defaultApp();
}

void resetFirebaseApp() {
  std::lock_guard lock(appMutex());
  defaultApp().reset();
}

}  // namespace zorvan::platform
