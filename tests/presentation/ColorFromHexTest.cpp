#include <gtest/gtest.h>

#include "presentation/color/ColorFromHex.h"

namespace zorvan {
namespace {

struct Case {
  const char* text;
  int a, r, g, b;
};

// Practically invisible: red and green 1/255, blue 0, opacity 1/255.
constexpr int kF[] = {1, 1, 1, 0};

TEST(ColorFromHexTest, ReadsThreeSixAndEightDigitsAndFallsBackForOtherLengths) {
  const Case cases[] = {
      {"#FFF", 255, 255, 255, 255},
      {"FFF", 255, 255, 255, 255},
      {"fff", 255, 255, 255, 255},
      {"F80", 255, 255, 136, 0},  // each digit doubled: FF8800
      {"FF8800", 255, 255, 136, 0},
      {"1a1a1a", 255, 26, 26, 26},
      {"#1a1a1a", 255, 26, 26, 26},
      {"80FF0000", 128, 255, 0, 0},  // alpha first
      {"ff2f2e4e", 255, 47, 46, 78},
      {"  #7676F8\n", 255, 118, 118, 248},  // spaces and newlines go at both ends
      {"GGGGGG", 255, 0, 0, 0},             // six characters that read as 0
      {"0xFFFF", 255, 0, 255, 255},         // "0x" is a prefix, the count still says six
      {"ff ff ff", 0, 0, 0, 255},           // inner spaces stay: eight characters, reading stops at the space
      {"FFFFFF\xCC\x81", 255, 255, 255, 255},  // the last F carries a combining accent: still six characters
      {"", kF[0], kF[1], kF[2], kF[3]},
      {"12345", kF[0], kF[1], kF[2], kF[3]},
      {"fffff", kF[0], kF[1], kF[2], kF[3]},
      {"1234567", kF[0], kF[1], kF[2], kF[3]},
      {"#", kF[0], kF[1], kF[2], kF[3]},
      {"123456789", kF[0], kF[1], kF[2], kF[3]},
      {"\xFF\xFE", kF[0], kF[1], kF[2], kF[3]},  // not UTF-8 at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto color = colorFromHex(c.text).resolve(platform::ColorScheme::light);
    EXPECT_DOUBLE_EQ(color.opacity, c.a / 255.0);
    EXPECT_DOUBLE_EQ(color.red, c.r / 255.0);
    EXPECT_DOUBLE_EQ(color.green, c.g / 255.0);
    EXPECT_DOUBLE_EQ(color.blue, c.b / 255.0);
  }
}

TEST(ColorFromHexTest, IsTheSameInBothAppearances) {
  const auto color = colorFromHex("706863");
  EXPECT_FALSE(color.isDynamic());
}

}  // namespace
}  // namespace zorvan
