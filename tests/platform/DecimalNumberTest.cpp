/*
 * Runs parseDecimalNumber over a table of texts, each under its own locale override, and expects
 * either the exact double or no number at all.
 */
#include <gtest/gtest.h>

#include "platform/device/Locale.h"
#include "platform/text/DecimalNumber.h"

namespace zorvan::platform {
namespace {

TEST(DecimalNumberTest, PlainAndLocaleFormsAreReadAndAnythingElseIsNoNumber) {
  // The dot is a decimal sign even under ru_RU, where "4,5" gives 4.5 too. The whole text has to
  // be a number, so "4abc" is refused and not read as 4. A value beyond the range of a double,
  // such as 1e999, gives no number instead of infinity.
  const struct {
    const char* locale;
    const char* text;
    std::optional<double> number;
  } cases[] = {
      {"en_US", "4", 4.0},
      {"en_US", " -4.5 ", -4.5},
      {"en_US", "+1e3", 1000.0},
      {"en_US", ".5", 0.5},
      {"ru_RU", "4.5", 4.5},
      {"ru_RU", "4,5", 4.5},
      {"de_DE", "-0,25", -0.25},
      {"en_US", "1,5", std::nullopt},  // a grouping separator, not a decimal one
      {"", "4,5", std::nullopt},
      {"en_US", "", std::nullopt},
      {"en_US", "   ", std::nullopt},
      {"en_US", "abc", std::nullopt},
      {"en_US", "4abc", std::nullopt},
      {"en_US", "++4", std::nullopt},
      {"en_US", "+-4", std::nullopt},
      {"en_US", "nan", std::nullopt},
      {"en_US", "inf", std::nullopt},
      {"en_US", "1e999", std::nullopt},
  };
  for (const auto& c : cases) {
    setLocaleOverride(c.locale);
    EXPECT_EQ(parseDecimalNumber(c.text), c.number) << c.locale << " \"" << c.text << "\"";
  }
  // The override would otherwise stay set for later tests in this process.
  setLocaleOverride(std::nullopt);
}

}  // namespace
}  // namespace zorvan::platform
