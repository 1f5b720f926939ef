#pragma once

#include <memory>
#include <string>

#include "platform/defaults/UserDefaults.h"

namespace zorvan::platform {

// The installation's Firebase identifier (22 URL-safe characters): made once, then kept in the
// user defaults, so it names this installation to Remote Config and the push sender.
std::string firebaseInstallationId(UserDefaults& defaults);

}  // namespace zorvan::platform
