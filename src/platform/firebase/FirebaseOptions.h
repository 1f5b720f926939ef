#pragma once

#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan::platform {

// The Firebase app's identity, as the application's "GoogleService-Info.plist" gives it.
// The service hosts that the plist does not carry (Measurement Protocol, Remote Config, Identity
// Toolkit, Secure Token) are settings of the library (ServiceAddresses); the database address is
// the plist's own.
struct FirebaseOptions {
  std::string googleAppId;                 // GOOGLE_APP_ID, "1:<sender id>:ios:<hex>"
  std::string projectId;                   // PROJECT_ID
  std::string apiKey;                      // API_KEY
  std::string gcmSenderId;                 // GCM_SENDER_ID, the project number
  std::optional<std::string> databaseUrl;  // DATABASE_URL, "https://<db>.firebaseio.com"; none without a database
  std::optional<std::string> bundleId;     // BUNDLE_ID
  std::optional<std::string> storageBucket;  // STORAGE_BUCKET

  bool operator==(const FirebaseOptions&) const = default;
};

// Reads the options from a property list's dictionary. The four identity keys are required as
// non-empty texts; the others, when present, must be texts. None (and *error, when given) otherwise.
std::optional<FirebaseOptions> firebaseOptionsFromDictionary(const Value& dictionary, std::string* error = nullptr);
// The project number an app id "1:<number>:<platform>:<hex>" carries, or none.
std::optional<std::string> projectNumberOfAppId(const std::string& appId);
// The same from a property-list file (XML or binary).
std::optional<FirebaseOptions> readFirebaseOptions(const std::string& path, std::string* error = nullptr);

}  // namespace zorvan::platform
