#pragma once

#include <optional>
#include <string>

#include "emulator/Http.h"

namespace zorvan::emulator {

// The one Firebase project the emulator's Firebase services serve: its identity and API key.
struct FirebaseProject {
  std::string apiKey = "AIzaSyTestKey0000000000000000000000000";
  std::string projectId = "tarvo-game";
  std::string projectNumber = "123456789012";
  std::string appId = "1:123456789012:ios:0a1b2c3d4e5f6a7b";
  std::string bundleId = "com.tarvo.game";

  // The application's GoogleService-Info property list for this project, as a dictionary.
  Json googleServiceInfo() const;
  // The API key of a request: the "key" query item or the X-Goog-Api-Key header.
  static std::optional<std::string> requestKey(const Request& request);
  // Google's error shape: {"error":{"code","message","status"}}.
  static Response error(int status, const std::string& message, const std::string& statusText);
};

}  // namespace zorvan::emulator
