#pragma once

#include <string>

#include <zorvan/Value.h>

namespace zorvan::testing {

// The identity keys of a Firebase app, as a GoogleService-Info.plist holds them.
Value googleServiceInfo();
// Writes the dictionary as the application's GoogleService-Info.plist (XML); answers its path.
std::string writeGoogleServiceInfo(const std::string& applicationDirectory, const Value& info = googleServiceInfo());

}  // namespace zorvan::testing
