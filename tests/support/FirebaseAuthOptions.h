#pragma once

#include <memory>

#include "emulator/Emulator.h"
#include "platform/firebase/FirebaseAuthClient.h"

namespace zorvan::testing {

// Firebase Authentication pointed at the emulator's services, for the game "com.example.game",
// keeping its user in the stores given.
platform::FirebaseAuthClient::Options firebaseAuthOptions(emulator::Emulator& emulator,
                                                          std::shared_ptr<platform::SecureStore> store,
                                                          std::shared_ptr<platform::UserDefaults> defaults);

}  // namespace zorvan::testing
