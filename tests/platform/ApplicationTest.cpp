/*
 * Checks how an application reads its Info.plist, where it puts its data, and how the property
 * list reader and writer treat limits and malformed input. Some tests go through a whole
 * application built in a temporary directory; others call the parser or serializer directly.
 * Binary lists with chosen faults are assembled byte by byte by two helpers, which must agree on
 * the width of a reference. A list that cannot be read leaves the application with an empty
 * dictionary and a logged reason, so a failure shows in both places.
 */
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

// Covers text, also outside ASCII, a switch, positive and negative integers, a fraction, an array,
// nested dictionaries and raw bytes, so a kind lost in either format breaks the comparison below.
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
    // The kind is checked apart from the value, so an integer that came back as a float would
    // show.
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
  // A bare path to the application and one to the data are enough here; nothing but the
  // hand-written file has been put in place.
  EXPECT_EQ(app.infoValue("Negative"), Value(-12));
  // A date keeps a kind of its own, so no lookup takes it for a number or a switch.
  EXPECT_EQ(app.infoValue("When"), propertyListDate(978307200.0 + 100));
  // The date is 1 minute 40 seconds after the start of 2001, hence the 100 added to 978307200, the
  // Unix time of that start.
  EXPECT_EQ(propertyListDateSeconds(*app.infoValue("When")), 978307200.0 + 100);
  // The same number without the date kind gives no seconds, so the two cannot be mixed up.
  EXPECT_FALSE(propertyListDateSeconds(Value(978307200.0 + 100)));
  EXPECT_EQ(app.infoValue("Yes"), Value(true));
}

// A date keeps whole seconds since 2001 in 32 bits; one beyond them is not written at all.
TEST_F(ApplicationTest, ADateBeyondThe32BitSecondsIsNotWritten) {
  // The accepted range is that of a signed 32-bit integer counted from 2001: 2147483647 seconds
  // after it is written, 2147483648 is not; before it, 2147483648 is the last that fits. XML keeps
  // to the same range as binary, and a date outside it makes the whole list fail.
  const double from2001 = 978307200.0;
  const struct {
    double seconds;
    bool written;
  } cases[] = {{from2001 + 100, true}, {from2001 - 2147483648.0, true}, {from2001 + 2147483647.0, true},
               {from2001 + 2147483648.0, false}, {from2001 - 2147483649.0, false}, {1e300, false}};
  for (const auto& c : cases) {
    for (auto format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
      EXPECT_EQ(serializePropertyList(Value{{"When", propertyListDate(c.seconds)}}, format).has_value(), c.written)
          << c.seconds;
    }
  }
}

TEST_F(ApplicationTest, DataLivesUnderTheDataHomeByBundleIdentifier) {
  testing::TestApplication app(kInfo);
  const std::string expected = app.dataHome() + "/zorvan/com.example.game";
  EXPECT_EQ(app.application()->dataDirectory(), expected);
  EXPECT_EQ(app.application()->documentsDirectory(), expected + "/Documents");
  EXPECT_TRUE(fs::is_directory(expected + "/Documents"));
  EXPECT_EQ(Application::current(), app.application());
}

// An identifier becomes part of a path, so one that climbs out or is not text is replaced by a
// fixed name, and the data stays below the given data home. Each row must also leave an error in
// the log.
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
    // Without this an error logged for an earlier row could satisfy the check at the end of the
    // pass.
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
  // The zero bytes need an explicit length, since a string made from a plain literal ends at the
  // first of them.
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
    // Whether an input is accepted is left open here; the rule is that a refusal always gives its
    // reason.
    if (!value) {
      EXPECT_FALSE(error.empty());
    }
  }
  // A null has no place in a binary list, so the serializer returns nothing instead of leaving the
  // key out.
  EXPECT_FALSE(serializePropertyList(Value{{"a", nullptr}}, PropertyListFormat::binary));
}

// A binary property list of the given objects (each already encoded with its marker), the first
// being the top one; references and offsets are 4 bytes wide.
std::string binaryList(const std::vector<std::string>& objects) {
  // Writes the lowest byte last and shifts the value down each step, as the format is big-endian:
  // 258 in 4 bytes gives 0, 0, 1, 2.
  auto be = [](std::uint64_t value, int size) {
    std::string out(size, '\0');
    for (int i = size - 1; i >= 0; --i, value >>= 8) out[i] = static_cast<char>(value & 0xff);
    return out;
  };
  std::string bytes = "bplist00";
  std::string table;
  for (const auto& object : objects) {
    // The offset is taken before the object is appended, so it points at the marker. The first
    // object is at 8, just after the header.
    table += be(bytes.size(), 4);
    bytes += object;
  }
  const std::uint64_t tableOffset = bytes.size();
  bytes += table;
  // The trailer is 32 bytes: six zeros, the widths of an offset and a reference, then the object
  // count, the top object's index and the table's offset in 8 bytes each. With a single 5-byte
  // object the table starts at 13 and the list is 13 + 4 + 32 = 49 bytes long.
  bytes += std::string(6, '\0') + '\x04' + '\x04' + be(objects.size(), 8) + be(0, 8) + be(tableOffset, 8);
  return bytes;
}

// Always 4 bytes, matching the reference width in the trailer; a change to one needs the other.
// The number is an index into the object list, not a byte offset.
std::string ref(std::uint32_t object) {
  std::string out(4, '\0');
  for (int i = 3; i >= 0; --i, object >>= 8) out[i] = static_cast<char>(object & 0xff);
  return out;
}

TEST_F(ApplicationTest, PropertyListsNestedTooDeepSelfReferringOrHoldingANulAreRefused) {
  std::vector<std::string> deepBinary;
  // Each object is an array of one element that refers to the next, and the marker a0 is the empty
  // array that ends the chain: 99999 links and the end make 100000 levels.
  for (std::uint32_t i = 0; i + 1 < 100000; ++i) deepBinary.push_back("\xa1" + ref(i + 1));
  deepBinary.push_back("\xa0");
  std::vector<std::string> deepBinaryAtLimit;
  // Here 255 links and the empty array make 256 levels, which must still be readable.
  for (std::uint32_t i = 0; i + 1 < 256; ++i) deepBinaryAtLimit.push_back("\xa1" + ref(i + 1));
  deepBinaryAtLimit.push_back("\xa0");
  std::string deepXml = "<plist>";
  for (int i = 0; i < 100000; ++i) deepXml += "<array>";
  for (int i = 0; i < 100000; ++i) deepXml += "</array>";
  deepXml += "</plist>";
  // The marker 63 announces three UTF-16 units, two bytes each: a, NUL and b. With the marker that
  // is 7 bytes.
  const std::string utf16KeyWithNul = std::string("\x63\0a\0\0\0b", 7);
  // In the binary rows a1 and a2 are arrays of one and two references, d1 a dictionary with one
  // key reference followed by one value reference, and 51 a one-character text. The literal after
  // 53 is split because the hex escape would otherwise swallow the letter a.
  struct Case {
    const char* name;
    std::string bytes;
    bool readable;
  } cases[] = {
      {"binary, nested 100000 deep", binaryList(deepBinary), false},
      {"binary, nested to the limit", binaryList(deepBinaryAtLimit), true},
      {"binary, an array holding itself", binaryList({"\xa1" + ref(0)}), false},
      {"binary, a dictionary whose value holds the dictionary",
       binaryList({"\xd1" + ref(1) + ref(2), "\x51k", "\xa1" + ref(0)}), false},
      {"binary, one text shared twice", binaryList({"\xa2" + ref(1) + ref(1), "\x51k"}), true},
      {"binary, a UTF-16 key holding a NUL", binaryList({"\xd1" + ref(1) + ref(2), utf16KeyWithNul, "\x51v"}), false},
      {"binary, a text holding a NUL", binaryList({"\xa1" + ref(1), std::string("\x53" "a\0b", 4)}), false},
      {"binary, a reference past the objects", binaryList({"\xa1" + ref(7)}), false},
      {"XML, nested 100000 deep", deepXml, false},
      {"XML, a NUL byte in a key", std::string("<plist><dict><key>a\0b</key><true/></dict></plist>", 49), false},
      {"XML, a character reference to NUL", "<plist><dict><key>a</key><string>x&#0;y</string></dict></plist>", false},
      {"XML, a hex reference to NUL", "<plist><dict><key>a&#x00;</key><true/></dict></plist>", false},
      {"XML, comments and an empty dictionary", "<plist><!-- <dict> --><dict><key>a</key><dict/></dict></plist>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto value = parsePropertyList(c.bytes, &error);
    EXPECT_EQ(value.has_value(), c.readable) << error;
    if (!c.readable) {
      // Position 0 makes this a prefix test: a refusal must start with this word, not merely
      // contain it.
      EXPECT_EQ(error.rfind("refused: ", 0), 0u) << error;
    }
  }
  // Two references to one object are fine as long as it does not contain itself, so the check for
  // cycles must not reject an object just for being seen before.
  EXPECT_EQ(parsePropertyList(binaryList({"\xa2" + ref(1) + ref(1), "\x51k"})), (Value{"k", "k"}));

  // The application then reads no configuration keys and says why.
  testing::TempDirectory dir;
  dir.write("app/Info.plist", binaryList({"\xa1" + ref(0)}));
  log_->clear();
  Application app(dir / "app", dir / "data");
  EXPECT_EQ(app.infoDictionary(), Value::object());
  EXPECT_TRUE(log_->contains("the application's Info.plist could not be read: "));
  EXPECT_TRUE(log_->contains("refers back"));
}

// The variable belongs to the whole process, so it is removed before the second half, which needs
// it absent, and does not carry over into later tests. The fallback depends on where the test
// runs, hence only a check that it is not empty.
TEST_F(ApplicationTest, TheApplicationDirectoryComesFromTheSettingWhenGiven) {
  ASSERT_EQ(setenv("ZORVAN_APP_DIR", "/opt/games/example", 1), 0);
  EXPECT_EQ(Application::defaultApplicationDirectory(), "/opt/games/example");
  unsetenv("ZORVAN_APP_DIR");
  EXPECT_FALSE(Application::defaultApplicationDirectory().empty());
}

}  // namespace
}  // namespace zorvan::platform
