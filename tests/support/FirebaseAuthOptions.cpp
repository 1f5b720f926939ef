/*
 * Fills in client options from the emulator's base URL and Firebase project, and moves the two
 * given stores into them. The addresses are built as strings at the call, so the options don't
 * follow a later change of the emulator's address.
 */
#include "support/FirebaseAuthOptions.h"

namespace zorvan::testing {

platform::FirebaseAuthClient::Options firebaseAuthOptions(emulator::Emulator& emulator,
                                                          std::shared_ptr<platform::SecureStore> store,
                                                          std::shared_ptr<platform::UserDefaults> defaults) {
  platform::FirebaseAuthClient::Options options;
  options.identityToolkitUrl = emulator.baseUrl() + "/identitytoolkit/";
  options.secureTokenUrl = emulator.baseUrl() + "/securetoken/";
  options.apiKey = emulator.firebaseProject().apiKey;
  options.bundleIdentifier = "com.example.game";
  options.secureStore = std::move(store);
  options.defaults = std::move(defaults);
  return options;
}

}  // namespace zorvan::testing
