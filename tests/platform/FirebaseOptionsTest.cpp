/*
 * Checks how Firebase options are obtained from a property list and then installed as the default
 * app. One sample dictionary feeds most tests: it is serialized to a file and read back, or
 * altered key by key and parsed directly without a file. Refusals are checked through both the
 * empty result and the error text. The last test touches app state that outlives a single call, so
 * it resets that state before and after.
 */
#include <gtest/gtest.h>

#include "platform/application/PropertyList.h"
#include "platform/firebase/FirebaseApp.h"
#include "platform/firebase/FirebaseOptions.h"
#include "support/GoogleServiceInfo.h"
#include "support/TempDirectory.h"

namespace zorvan::platform {
namespace {

TEST(FirebaseOptionsTest, TheIdentityAndTheDatabaseAddressAreReadFromXmlAndBinaryFiles) {
  testing::TempDirectory dir;
  for (auto format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
    auto path = dir.write("GoogleService-Info.plist", *serializePropertyList(testing::googleServiceInfo(), format));
    std::string error;
    auto options = readFirebaseOptions(path, &error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->googleAppId, "1:123456789012:ios:0a1b2c3d4e5f6a7b");
    EXPECT_EQ(options->projectId, "tarvo-game");
    EXPECT_EQ(options->apiKey, "AIzaSyTestKey0000000000000000000000000");
    EXPECT_EQ(options->gcmSenderId, "123456789012");
    EXPECT_EQ(options->databaseUrl, "https://tarvo-game.firebaseio.com");
    EXPECT_EQ(options->bundleId, "com.tarvo.game");
    EXPECT_EQ(options->storageBucket, "tarvo-game.appspot.com");
  }
}

TEST(FirebaseOptionsTest, AnIncompleteOrMistypedDictionaryIsRefusedWithTheReason) {
  auto without = [](const char* key) {
    auto info = testing::googleServiceInfo();
    info.erase(key);
    return info;
  };
  // Each call alters a fresh sample dictionary, so a case differs from the valid input in one key
  // and its reason can have no other cause.
  auto with = [](const char* key, Value value) {
    auto info = testing::googleServiceInfo();
    info[key] = std::move(value);
    return info;
  };
  const struct {
    Value info;
    const char* reason;
  } cases[] = {
      {without("GOOGLE_APP_ID"), "GOOGLE_APP_ID is missing"},
      {without("API_KEY"), "API_KEY is missing"},
      {with("PROJECT_ID", ""), "PROJECT_ID is empty"},
      {with("GCM_SENDER_ID", 123456789012), "GCM_SENDER_ID is not a text"},
      {with("DATABASE_URL", Value::array()), "DATABASE_URL is not a text"},
      {with("API_KEY", std::string(5000, 'k')), "API_KEY is too long"},
      {Value::array({"GOOGLE_APP_ID"}), "the property list is not a dictionary"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop so that a reason left by the previous case cannot satisfy the exact
    // comparison below.
    std::string error;
    EXPECT_FALSE(firebaseOptionsFromDictionary(c.info, &error)) << c.reason;
    EXPECT_EQ(error, c.reason);
  }
  // The optional keys may be absent.
  auto minimal = without("DATABASE_URL");
  minimal.erase("BUNDLE_ID");
  minimal.erase("STORAGE_BUCKET");
  // Called without an error pointer, which the parser therefore has to accept.
  auto options = firebaseOptionsFromDictionary(minimal);
  ASSERT_TRUE(options);
  EXPECT_FALSE(options->databaseUrl);
}

TEST(FirebaseOptionsTest, AFileThatIsNoPropertyListIsRefused) {
  testing::TempDirectory dir;
  // Empty, a plist with no content, JSON, and XML cut off inside the dictionary; only the presence
  // of a reason is required, not its wording.
  for (const char* content : {"", "<plist/>", "{\"GOOGLE_APP_ID\": \"1:2:ios:3\"}", "<plist><dict><key>A</key>"}) {
    std::string error;
    EXPECT_FALSE(readFirebaseOptions(dir.write("GoogleService-Info.plist", content), &error)) << content;
    EXPECT_FALSE(error.empty()) << content;
  }
  std::string error;
  EXPECT_FALSE(readFirebaseOptions(dir / "missing.plist", &error));
  EXPECT_FALSE(error.empty());
}

TEST(FirebaseOptionsTest, TheDefaultAppIsConfiguredOnce) {
  resetFirebaseApp();
  auto first = *firebaseOptionsFromDictionary(testing::googleServiceInfo());
  auto second = first;
  // The copies must differ, or the final comparison could not tell a refused second call from one
  // that replaced the first options.
  second.projectId = "other";
  EXPECT_FALSE(firebaseApp());
  EXPECT_TRUE(configureFirebaseApp(first));
  EXPECT_FALSE(configureFirebaseApp(second));
  EXPECT_EQ(firebaseApp(), first);
  resetFirebaseApp();
}

}  // namespace
}  // namespace zorvan::platform
