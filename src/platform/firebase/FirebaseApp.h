#pragma once

#include <optional>

#include "platform/firebase/FirebaseOptions.h"

namespace zorvan::platform {

// The Firebase client's default app: configured once per process with the application's options;
// every Firebase client of the library reads its identity from here. Any thread.
// Answers false (and changes nothing) when the default app is configured already.
bool configureFirebaseApp(FirebaseOptions options);
// The default app's options; none until it is configured.
std::optional<FirebaseOptions> firebaseApp();
// Forgets the default app (tests).
void resetFirebaseApp();

}  // namespace zorvan::platform
