/*
 * Looks up localized texts and resource paths through Bundle while the locale override changes.
 * Some tests read the library's own bundle, found by locateResourceBundle; the others write small
 * bundles into a temporary directory, to show what happens when a table is missing, broken or
 * holds something other than text. The fixture's log is shared by all lookups of a test, so it is
 * cleared before a second count.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include <zorvan/Value.h>

#include "platform/application/Bundle.h"
#include "platform/application/ResourceBundle.h"
#include "platform/device/Locale.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"

namespace zorvan::platform {
namespace {

class BundleTest : public testing::RuntimeFixture {
 protected:
  // The override is not tied to the fixture object, so without this reset the last locale of one
  // test would carry over into the next.
  void TearDown() override {
    setLocaleOverride(std::nullopt);
    RuntimeFixture::TearDown();
  }
};

// Returns the keys as a set, so the order of a table's entries plays no part in a comparison. An
// entry that is empty or no text fails the test but is still collected, so one bad entry does not
// also show up as a missing key.
std::set<std::string> keysOf(const std::string& file) {
  std::set<std::string> keys;
  std::ifstream in(file);
  const Value table = Value::parse(in);
  for (const auto& [key, text] : table.items()) {
    EXPECT_TRUE(text.is_string() && !text.get<std::string>().empty()) << file << ": " << key;
    keys.insert(key);
  }
  return keys;
}

TEST_F(BundleTest, TheResourceBundleSpeaksTheLocalesLanguage) {
  // One Bundle serves all rows while the locale changes between them, so the table has to be
  // chosen at each lookup and not when the bundle is built.
  Bundle bundle(locateResourceBundle());
  ASSERT_TRUE(bundle.exists()) << bundle.bundlePath();
  const struct {
    const char* locale;
    const char* key;
    const char* text;
  } cases[] = {
      {"en_US", "yes_btn", "Yes"},
      {"ru_RU", "yes_btn", "Да"},
      {"ru", "eula_button_accept", "Принять"},
      {"de_DE", "no_btn", "No"},  // any other language reads the English table
      {"", "ads_accept", "Allow"},
      {"en_US", "no_such_key", "no_such_key"},
      {"ru_RU", "no_such_key", "no_such_key"},
  };
  for (const auto& c : cases) {
    setLocaleOverride(c.locale);
    EXPECT_EQ(bundle.localizedString(c.key), c.text) << c.locale << " " << c.key;
  }
}

TEST_F(BundleTest, BothTablesHoldTheSameKeysIncludingEveryKeyTheLibraryUses) {
  const std::string root = locateResourceBundle();
  const auto english = keysOf(root + "/en.lproj/Localizable.json");
  const auto russian = keysOf(root + "/ru.lproj/Localizable.json");
  // With the two sets equal, checking the list below against the English keys covers the Russian
  // table as well.
  EXPECT_EQ(english, russian);
  for (const char* key : {"title_eula_win", "message_eula_win", "eula_button_view", "eula_button_accept", "ads_accept",
                          "ads_cancel", "ads_msg", "tracking_header", "tracking_text", "tracking_btn1", "tracking_btn2",
                          "yes_btn", "no_btn", "attention", "warning", "welcome", "guest", "user_isnt_logged_in",
                          "alert_msg_text", "delay_billing_msg", "error_sending_logs", "warning_share_logs"}) {
    EXPECT_TRUE(english.count(key)) << key;
  }
}

TEST_F(BundleTest, AMissingBundleOrTableIsLoggedOnceAndAnswersTheKey) {
  testing::TempDirectory dir;
  Bundle missing(dir / "Nowhere.bundle");
  EXPECT_EQ(missing.localizedString("yes_btn"), "yes_btn");
  EXPECT_EQ(missing.localizedString("no_btn"), "no_btn");
  EXPECT_FALSE(missing.pathForResource("Info", "plist"));
  // Two text lookups and one path lookup failed on the same bundle, and together they leave one
  // line.
  EXPECT_EQ(log_->lines().size(), 1u);

  dir.write("Half.bundle/en.lproj/Localizable.json", R"({"yes_btn": "Yes", "count": 3})");
  Bundle half(dir / "Half.bundle");
  setLocaleOverride("ru_RU");
  // Drops the line of the first bundle, so that the next count covers this one alone.
  log_->clear();
  // There is no fallback to English here: the key comes back although en.lproj has "Yes" for it.
  EXPECT_EQ(half.localizedString("yes_btn"), "yes_btn");
  EXPECT_EQ(half.localizedString("yes_btn"), "yes_btn");
  EXPECT_EQ(log_->lines().size(), 1u);
  // The failed Russian lookup does not spoil the object: with another locale the same Bundle reads
  // its English table.
  setLocaleOverride("en_US");
  EXPECT_EQ(half.localizedString("yes_btn"), "Yes");
  EXPECT_EQ(half.localizedString("count"), "count");  // only texts count as entries

  dir.write("Broken.bundle/en.lproj/Localizable.json", "{ not json");
  // A table that cannot be parsed counts like a missing one; the lookup answers the key and does
  // not throw.
  EXPECT_EQ(Bundle(dir / "Broken.bundle").localizedString("yes_btn"), "yes_btn");
}

TEST_F(BundleTest, ResourcesAreFoundByNameAndTypeWithoutLeavingTheBundle) {
  testing::TempDirectory dir;
  const std::string root = dir / "R.bundle";
  dir.write("R.bundle/rateImages.json", "{}");
  // Written before a.json on purpose of the type-only row below, which expects a.json: the answer
  // follows the names, not the order of creation.
  dir.write("R.bundle/b.json", "{}");
  dir.write("R.bundle/a.json", "{}");
  dir.write("R.bundle/Roboto-Bold.ttf", "font");
  dir.write("R.bundle/ru.lproj/only-russian.png", "png");
  dir.write("secret.json", "outside");
  setLocaleOverride("ru_RU");
  Bundle bundle(root);
  // A type may come with or without its dot, or be part of the name. The file secret.json does
  // exist next to the bundle, so the empty answer for "../secret" is a refusal and not a failed
  // search. A type that climbs out is refused in the same way.
  const struct {
    std::optional<std::string> name, type, found;
  } cases[] = {
      {"rateImages", "json", root + "/rateImages.json"},
      {"Roboto-Bold", ".ttf", root + "/Roboto-Bold.ttf"},
      {"Roboto-Bold.ttf", std::nullopt, root + "/Roboto-Bold.ttf"},
      {std::nullopt, "json", root + "/a.json"},
      {"only-russian", "png", root + "/ru.lproj/only-russian.png"},
      {"missing", "json", std::nullopt},
      {"../secret", "json", std::nullopt},
      {"..", std::nullopt, std::nullopt},
      {"rateImages", "/../../secret.json", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bundle.pathForResource(c.name, c.type), c.found) << c.name.value_or("-") << " " << c.type.value_or("-");
  }
}

TEST_F(BundleTest, TheResourceBundleIsFoundThroughTheSetting) {
  const char* setting = std::getenv("ZORVAN_RESOURCE_BUNDLE");
  // Must stop the test here, because comparing a string with a null pointer below is undefined.
  ASSERT_TRUE(setting);
  EXPECT_EQ(locateResourceBundle(), setting);
  EXPECT_EQ(resourceBundle()->bundlePath(), setting);
}

}  // namespace
}  // namespace zorvan::platform
