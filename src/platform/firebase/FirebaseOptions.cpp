/*
 * Turns a property list into the Firebase app's identity and reports the first problem it meets.
 * readFirebaseOptions loads the file and hands the parsed value to firebaseOptionsFromDictionary,
 * which takes the keys out one by one through readText and builds a result once all of them have
 * passed. projectNumberOfAppId stands apart from that path and works on the app id's text alone.
 * The functions share no state: a failure comes back as an empty result plus an optional message.
 */
#include "platform/firebase/FirebaseOptions.h"

#include "platform/application/PropertyList.h"

namespace zorvan::platform {

namespace {

// A real file holds a dozen short texts; anything far larger is not one.
constexpr std::size_t kMaxTextLength = 4096;

// Returns false so that a caller can store the message and leave in one statement; with a null
// error the message is dropped.
bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool readText(const Value& dictionary, const char* key, bool required, std::optional<std::string>& out,
              std::string* error) {
  // A missing optional key is a success that leaves out untouched, so the caller still sees none.
  // An optional key with an empty text is stored as an empty string, not as none.
  auto it = dictionary.find(key);
  if (it == dictionary.end()) return required ? fail(error, std::string(key) + " is missing") : true;
  if (!it->is_string()) return fail(error, std::string(key) + " is not a text");
  const auto& text = it->get_ref<const std::string&>();
  if (text.size() > kMaxTextLength) return fail(error, std::string(key) + " is too long");
  if (required && text.empty()) return fail(error, std::string(key) + " is empty");
  out = text;
  return true;
}

}  // namespace

std::optional<FirebaseOptions> firebaseOptionsFromDictionary(const Value& dictionary, std::string* error) {
  if (!dictionary.is_object()) {
    fail(error, "the property list is not a dictionary");
    return std::nullopt;
  }
  std::optional<std::string> appId, projectId, apiKey, senderId;
  FirebaseOptions options;
  if (!readText(dictionary, "GOOGLE_APP_ID", true, appId, error) ||
      !readText(dictionary, "PROJECT_ID", true, projectId, error) ||
      !readText(dictionary, "API_KEY", true, apiKey, error) ||
      !readText(dictionary, "GCM_SENDER_ID", true, senderId, error) ||
      !readText(dictionary, "DATABASE_URL", false, options.databaseUrl, error) ||
      !readText(dictionary, "BUNDLE_ID", false, options.bundleId, error) ||
      !readText(dictionary, "STORAGE_BUCKET", false, options.storageBucket, error)) {
    return std::nullopt;
  }
  // The dereferences rely on the chain of checks above: readText returns true for a required key
  // only after it has set the text.
  options.googleAppId = *appId;
  options.projectId = *projectId;
  options.apiKey = *apiKey;
  options.gcmSenderId = *senderId;
  return options;
}

std::optional<std::string> projectNumberOfAppId(const std::string& appId) {
  auto first = appId.find(':');
  if (first == std::string::npos) return std::nullopt;
  // For "1:1234:ios:ab" first is 1 and second is 6, so the 4 characters from index 2 are returned,
  // "1234". "1::ios" has nothing between the colons and gives none. The characters are not checked
  // to be digits.
  auto second = appId.find(':', first + 1);
  if (second == std::string::npos || second == first + 1) return std::nullopt;
  return appId.substr(first + 1, second - first - 1);
}

std::optional<FirebaseOptions> readFirebaseOptions(const std::string& path, std::string* error) {
  std::string problem;
  auto plist = readPropertyListFile(path, &problem);
  if (!plist) {
    fail(error, problem.empty() ? "the file is no property list" : problem);
    return std::nullopt;
  }
  return firebaseOptionsFromDictionary(*plist, error);
}

}  // namespace zorvan::platform
