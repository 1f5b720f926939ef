#pragma once

#include <memory>
#include <string>

#include "platform/defaults/UserDefaults.h"

namespace zorvan::platform {

// The installation's Firebase identifier (22 URL-safe characters): made once, then kept in the
// user defaults. It names this installation to the push sender, and is the fid proposed when the
// installation registers with Firebase Installations.
std::string firebaseInstallationId(UserDefaults& defaults);

}  // namespace zorvan::platform
