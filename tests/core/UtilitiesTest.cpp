/*
 * Checks three small conversions: hexadecimal text to a colour, a device locale to one of two
 * language codes, and a parameter object to a URL query. Each test is a table of inputs with their
 * exact results, weighted towards odd input, because these helpers answer with a usable value and
 * report no error. Only the locale test touches shared state, and its fixture puts that back.
 */
#include <gtest/gtest.h>

#include "core/utils/LanguageCode.h"
#include "core/utils/UiColorFromHex.h"
#include "core/utils/UrlWithQuery.h"
#include "platform/device/Locale.h"

namespace zorvan {
namespace {

TEST(UiColorFromHexTest, ReadsTheLowest24Bits) {
  struct Case {
    const char* hex;
    double alpha;
    int red, green, blue;
  } cases[] = {
      {"#FF0000", 1.0, 255, 0, 0},
      {"00ff00", 0.5, 0, 255, 0},
      {"  #0000FF\n", 1.0, 0, 0, 255},
      {"0x2F2E4E", 1.0, 0x2f, 0x2e, 0x4e},
      {"ff2f2e4e", 1.0, 0x2f, 0x2e, 0x4e},  // bits 24-31 are ignored
      {"#7676F8zz", 1.0, 0x76, 0x76, 0xf8},  // reading stops at the first other character
      {"fff", 1.0, 0, 0x0f, 0xff},           // one number, not a short form
      {"123456789abcdef", 1.0, 255, 255, 255},  // beyond 32 bits: all bits set
      {"", 0.3, 0, 0, 0},
      {"#", 1.0, 0, 0, 0},
      {"zebra", 0.7, 0, 0, 0},
      {"0x", 1.0, 0, 0, 0},
      {"-FF", 1.0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(uiColorFromHex(c.hex, c.alpha), (platform::Color{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha}));
  }
}

class LanguageCodeTest : public ::testing::Test {
 protected:
  // The override applies to the whole process, so a later test would otherwise see the last locale
  // set here.
  void TearDown() override { platform::setLocaleOverride(std::nullopt); }
};

TEST_F(LanguageCodeTest, RussianForRuByUaElseEnglish) {
  struct Case {
    const char* locale;
    const char* code;
  } cases[] = {
      {"ru_RU", "ru"}, {"ru", "ru"},    {"by_BY", "ru"}, {"ua", "ru"},    {"uk_UA", "en"}, {"be_BY", "en"},
      {"en_US", "en"}, {"de_DE", "en"}, {"C", "en"},     {"POSIX", "en"}, {"", "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    platform::setLocaleOverride(c.locale);
    EXPECT_EQ(languageCode(), c.code);
  }
}

TEST(UrlWithQueryTest, BuildsTheQuery) {
  struct Case {
    const char* name;
    std::string base;
    Value parameters;
    std::string url;
  } cases[] = {
      {"spaces become underscores", "a", Value{{"user name", "John Doe"}}, "a?user_name=John_Doe&"},
      {"no parameters", "https://store/ru/mobile/game", Value::object(), "https://store/ru/mobile/game?"},
      {"not an object", "a", Value::array({1, 2}), "a?"},
      {"numbers and texts", "a", Value{{"server_id", 7}, {"price", 1.5}, {"token", "t0k"}},
       "a?price=1.5&server_id=7&token=t0k&"},
      {"reserved characters are encoded", "a", Value{{"q&x", "1=2&3#4?5/6%7+8"}},
       "a?q%26x=1%3D2%263%234%3F5%2F6%257%2B8&"},
      {"non-ASCII text", "a", Value{{"name", "Иван Петров"}},
       "a?name=%D0%98%D0%B2%D0%B0%D0%BD_%D0%9F%D0%B5%D1%82%D1%80%D0%BE%D0%B2&"},
      {"base with a query", "https://h/p?token=abc", Value{{"x", "1"}}, "https://h/p?token=abc&x=1&"},
      {"base ending in ?", "https://h/p?", Value{{"x", "1"}}, "https://h/p?x=1&"},
      {"base ending in &", "https://h/p?a=1&", Value{{"x", "1"}}, "https://h/p?a=1&x=1&"},
      {"other kinds", "a", Value{{"b", true}, {"n", nullptr}, {"l", Value::array({1, "x y"})}},
       "a?b=true&l=%5B1%2C%22x_y%22%5D&n=&"},
      {"huge numbers", "a", Value{{"big", 18446744073709551615ULL}, {"neg", INT64_MIN}},
       "a?big=18446744073709551615&neg=-9223372036854775808&"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(urlWithQuery(c.base, c.parameters), c.url);
  }
}

}  // namespace
}  // namespace zorvan
