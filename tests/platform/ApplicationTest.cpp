#include <gtest/gtest.h>

#include <filesystem>

#include "platform/application/Application.h"
#include "platform/application/PropertyList.h"
#include "support/RuntimeFixture.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"

namespace zorvan::platform {
namespace {

namespace fs = std::filesystem;

class ApplicationTest : public testing::RuntimeFixture {};

const Value kInfo = {
    {"CFBundleIdentifier", "com.example.game"},
    {"ZorvanClientId", "client-42"},
    {"ZorvanDevMode", true},
    {"Level", 7},
    {"Offset", -5},
    {"Ratio", 0.25},
    {"Name", "Игра"},
    {"Products", Value::array({"gem.small", "gem.large"})},
    {"Nested", Value{{"inner", Value{{"flag", false}}}}},
    {"Blob", Value::binary({1, 2, 3})},
};

TEST_F(ApplicationTest, InfoPlistIsReadFromXmlAndBinaryAlike) {
  for (auto format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
    testing::TestApplication app(kInfo, format);
    const Value& info = app.application()->infoDictionary();
    EXPECT_EQ(info, kInfo);
    EXPECT_TRUE(info["Level"].is_number_integer());
    EXPECT_TRUE(info["Ratio"].is_number_float());
    EXPECT_EQ(app.application()->bundleIdentifier(), "com.example.game");
    EXPECT_EQ(app.application()->infoValue("ZorvanClientId"), Value("client-42"));
    EXPECT_FALSE(app.application()->infoValue("Missing"));
  }
}

TEST_F(ApplicationTest, HandWrittenXmlWithDatesAndNegativeNumbersIsRead) {
  testing::TempDirectory dir;
  dir.write("app/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>com.example.hand</string>
  <key>Negative</key><integer>-12</integer>
  <key>When</key><date>2001-01-01T00:01:40Z</date>
  <key>Yes</key><true/>
</dict></plist>)");
  Application app(dir / "app", dir / "data");
  EXPECT_EQ(app.infoValue("Negative"), Value(-12));
  EXPECT_EQ(app.infoValue("When"), Value(978307200.0 + 100));
  EXPECT_EQ(app.infoValue("Yes"), Value(true));
}

TEST_F(ApplicationTest, DataLivesUnderTheDataHomeByBundleIdentifier) {
  testing::TestApplication app(kInfo);
  const std::string expected = app.dataHome() + "/zorvan/com.example.game";
  EXPECT_EQ(app.application()->dataDirectory(), expected);
  EXPECT_EQ(app.application()->documentsDirectory(), expected + "/Documents");
  EXPECT_TRUE(fs::is_directory(expected + "/Documents"));
  EXPECT_EQ(Application::current(), app.application());
}

TEST_F(ApplicationTest, AMissingOrUnusableInfoPlistGivesAnEmptyDictionaryAndAContainedDataDirectory) {
  const struct {
    const char* name;
    std::optional<std::string> plist;
  } cases[] = {
      {"no Info.plist", std::nullopt},
      {"not a property list", "{\"json\": true}"},
      {"truncated binary", std::string("bplist00\xd1\x01\x02", 11)},
      {"an array at the top", *serializePropertyList(Value::array({1}), PropertyListFormat::xml)},
      {"identifier that climbs out", *serializePropertyList(Value{{"CFBundleIdentifier", "../../evil"}},
                                                            PropertyListFormat::xml)},
      {"identifier of another kind", *serializePropertyList(Value{{"CFBundleIdentifier", 5}}, PropertyListFormat::xml)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDirectory dir;
    fs::create_directories(dir / "app");
    if (c.plist) dir.write("app/Info.plist", *c.plist);
    log_->clear();
    Application app(dir / "app", dir / "data");
    EXPECT_TRUE(app.infoDictionary().is_object());
    EXPECT_EQ(app.dataDirectory(), dir / "data/zorvan/unidentified.application");
    EXPECT_TRUE(log_->contains("Zorvan error:"));
  }
}

TEST_F(ApplicationTest, PropertyListParsingSurvivesHostileInput) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<array>";
  const std::string inputs[] = {
      "",
      "bplist00",
      std::string("bplist00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 23),
      "<?xml version=\"1.0\"?><plist><dict><key>a</key></dict></plist>",
      "<plist><dict><key>k</key><integer>not a number</integer></dict></plist>",
      "<plist>" + deep,
  };
  for (const auto& input : inputs) {
    std::string error;
    auto value = parsePropertyList(input, &error);
    if (!value) {
      EXPECT_FALSE(error.empty());
    }
  }
  EXPECT_FALSE(serializePropertyList(Value{{"a", nullptr}}, PropertyListFormat::binary));
}

TEST_F(ApplicationTest, TheApplicationDirectoryComesFromTheSettingWhenGiven) {
  ASSERT_EQ(setenv("ZORVAN_APP_DIR", "/opt/games/example", 1), 0);
  EXPECT_EQ(Application::defaultApplicationDirectory(), "/opt/games/example");
  unsetenv("ZORVAN_APP_DIR");
  EXPECT_FALSE(Application::defaultApplicationDirectory().empty());
}

}  // namespace
}  // namespace zorvan::platform
