/*
 * Checks how formatTemplate puts arguments into a text, in order or by position, and that whatever
 * it cannot fill stays in the text as written.
 */
#include <gtest/gtest.h>

#include "platform/text/TemplateFormatter.h"

namespace zorvan::testing {
namespace {

using platform::formatTemplate;
using platform::TemplateArgument;

// Positions count from one: "%2$ld of %1$d" with 5 and 3 gives "3 of 5", and one position may be
// used twice. A missing argument, one of the wrong kind, position zero or an unknown sequence
// leaves the sequence visible. Text that came from an argument is not scanned again, so a %n
// inside it stays plain text.
TEST(TemplateFormatterTest, FillsTheSequencesOfLocalisedTextsAndLeavesTheRestAsWritten) {
  using Args = std::vector<TemplateArgument>;
  const struct {
    const char* format;
    Args arguments;
    const char* expected;
  } cases[] = {
      {"SDK: %@", {std::string("1.54.5")}, "SDK: 1.54.5"},
      {"How do you like %@?", {std::string("Game")}, "How do you like Game?"},
      {"rate-window-star-%d", {std::int64_t{4}}, "rate-window-star-4"},
      {"%ld stars", {std::int64_t{-2}}, "-2 stars"},
      {"%2$@ by %1$@", {std::string("A"), std::string("B")}, "B by A"},
      {"%1$@ and %1$@", {std::string("x")}, "x and x"},
      {"%2$ld of %1$d", {std::int64_t{5}, std::int64_t{3}}, "3 of 5"},
      {"%@ has %d", {std::string("G"), std::int64_t{7}}, "G has 7"},
      {"100%% sure", {}, "100% sure"},
      {"missing %@ and %d", {std::string("one")}, "missing one and %d"},
      {"no arguments %@", {}, "no arguments %@"},
      {"wrong kind %d", {std::string("text")}, "wrong kind %d"},
      {"unknown %s %x %5d %n %", {std::string("a")}, "unknown %s %x %5d %n %"},
      {"position zero %0$@", {std::string("a")}, "position zero %0$@"},
      {"far %9$@", {std::string("a")}, "far %9$@"},
      {"an argument is never read again: %@", {std::string("%@ %d %n")}, "an argument is never read again: %@ %d %n"},
      {"", {std::string("a")}, ""},
  };
  for (const auto& c : cases) {
    // The format is printed on failure to tell which row it was.
    EXPECT_EQ(formatTemplate(c.format, c.arguments), c.expected) << c.format;
  }
}

}  // namespace
}  // namespace zorvan::testing
