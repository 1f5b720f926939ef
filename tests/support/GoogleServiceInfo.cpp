/*
 * Supplies a fixed Firebase identity for tests and writes it, or a dictionary of the test's own,
 * to disk as a property list.
 */
#include "support/GoogleServiceInfo.h"

#include <fstream>

#include "platform/application/PropertyList.h"

namespace zorvan::testing {

Value googleServiceInfo() {
  return Value{{"GOOGLE_APP_ID", "1:123456789012:ios:0a1b2c3d4e5f6a7b"},
               {"PROJECT_ID", "tarvo-game"},
               {"API_KEY", "AIzaSyTestKey0000000000000000000000000"},
               {"GCM_SENDER_ID", "123456789012"},
               {"BUNDLE_ID", "com.tarvo.game"},
               {"DATABASE_URL", "https://tarvo-game.firebaseio.com"},
               {"STORAGE_BUCKET", "tarvo-game.appspot.com"},
               {"PLIST_VERSION", "1"},
               {"IS_ANALYTICS_ENABLED", true}};
}

std::string writeGoogleServiceInfo(const std::string& applicationDirectory, const Value& info) {
  const std::string path = applicationDirectory + "/GoogleService-Info.plist";
  // The stream is a temporary, so the file is closed before the path is returned. The directory
  // must already exist, and a dictionary that cannot be serialized leaves an empty file.
  std::ofstream(path, std::ios::trunc | std::ios::binary)
      << platform::serializePropertyList(info, platform::PropertyListFormat::xml).value_or("");
  return path;
}

}  // namespace zorvan::testing
