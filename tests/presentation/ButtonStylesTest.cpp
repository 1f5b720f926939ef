/*
 * Builds the body of each button style around a plain text label and compares what was put on that
 * label with a table of expected values. Each row goes through makeBody, the label is found again
 * by its text, and its modifiers are read back by name, by type and in order. The background is
 * then opened to check the rounded shape, its colour and whether it is filled or stroked. Two more
 * tests cover labels that bring their own font or frame, and a colour text of unsupported length.
 */
#include <gtest/gtest.h>

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "presentation/color/ColorFromHex.h"
#include "support/ui/UiQuery.h"

namespace zorvan {
namespace {

using namespace platform::ui;
using platform::Color;
using platform::ColorScheme;

// Resolved for the light scheme so that a row holds a plain Color to compare with. "21C859"
// becomes red 33/255, green 200/255, blue 89/255 at full opacity.
Color hex(const char* text) { return colorFromHex(text).resolve(ColorScheme::light); }

struct StyleCase {
  std::shared_ptr<TableButtonStyle> style;
  std::optional<double> height;
  std::optional<Color> text;
  std::optional<double> font;  // none: the label keeps the platform's body font
  // The two levels answer different questions: the outer one says whether there is a Padding
  // modifier at all, the inner one which length it carries.
  std::optional<std::optional<double>> spacing;  // none: no inner spacing; a none inside: the standard amount
  bool outline;
  // The fill colour, or the colour of the stroke when outline is set.
  Color background;
  std::vector<std::string> order;
};

// Names run from the innermost modifier outwards, so padding listed before background means that
// the background also covers the padded area. A style that applied the same modifiers in another
// order would fail.
const std::vector<std::string> kSpaced = {"flexibleFrame", "foregroundColor", "font", "padding", "background"};
const std::vector<std::string> kTall = {"flexibleFrame", "foregroundColor", "background"};
const std::vector<std::string> kDefault = {"flexibleFrame", "foregroundColor", "font", "background"};
const Color kWhite{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1};
const Color kClear{0, 0, 0, 0};
const Color kRed = platform::ViewColor::red().light();

TEST(ButtonStylesTest, EachStyleDrawsItsLabelFromItsRow) {
  // Passed to spacing, this empty optional becomes a present outer value with nothing inside,
  // which expects padding of the standard amount. Writing std::nullopt in its place would empty
  // the outer level and expect no padding.
  const std::optional<double> standard;
  const StyleCase cases[] = {
      {std::make_shared<RoublesButtonStyle1>(), 20, kWhite, 14, standard, false, hex("21C859"), kSpaced},
      {std::make_shared<RoublesButtonStyle2>(), 20, kWhite, 14, standard, false, hex("7676F8"), kSpaced},
      {std::make_shared<ProfileButtonStyle>(), 20, kWhite, 14, standard, false, hex("7676F8"), kSpaced},
      {std::make_shared<AppleButtonStyleLight>(), 20, kWhite, 14, standard, false, Color{26 / 255.0, 26 / 255.0, 26 / 255.0, 1}, kSpaced},
      {std::make_shared<AppleButtonStyleDark>(), 20, kBlack, 14, standard, false, kWhite, kSpaced},
      {std::make_shared<AppleButtonStyleDark2>(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, kWhite,
       {"background"}},
      {std::make_shared<ProfileOneButtonStyle>(), 20, hex("7676F8"), 14, standard, true, hex("7676F8"), kSpaced},
      {std::make_shared<DarkProfileTwoButtonStyle>(), 11, hex("706863"), 14, std::optional<double>(3), false, kClear, kSpaced},
      {std::make_shared<LightProfileTwoButtonStyle>(), 11, hex("959398"), 14, std::optional<double>(3), false, kClear, kSpaced},
      {std::make_shared<RateBlueButtonStyle>(), 40, kWhite, std::nullopt, std::nullopt, false, hex("7676F8"), kTall},
      {std::make_shared<RateGerenButtonStyle>(), 40, kWhite, std::nullopt, std::nullopt, false, hex("21C859"), kTall},
      {std::make_shared<MainButtonStyle>(), 40, kWhite, std::nullopt, std::nullopt, false, hex("21C859"), kTall},
      {std::make_shared<GreenAlertButtonStyle>(), 40, kWhite, std::nullopt, std::nullopt, false, hex("21C859"), kTall},
      {std::make_shared<RedAlertButtonStyle>(), 40, kRed, std::nullopt, std::nullopt, true, kRed, kTall},
      {std::make_shared<DefaultButtonStyle>("7676F8"), 40, hex("7676F8"), 14, std::nullopt, true, hex("7676F8"), kDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style->name());
    const Node body = c.style->makeBody({text("Label"), false});
    auto label = testing::ui::find(body, "Label");
    // Everything below reads through this reference, so a missing label ends the whole test,
    // including the rows still to come.
    ASSERT_TRUE(label);
    EXPECT_EQ(label.modifierNames(), c.order);

    auto frame = label.modifier<FlexibleFrame>();
    // Presence is compared first, so a style that adds a frame where its row has no height fails
    // too, although the block below has nothing to compare it with.
    EXPECT_EQ(frame.has_value(), c.height.has_value());
    if (frame) {
      EXPECT_EQ(frame->minWidth, 0);
      EXPECT_EQ(frame->maxWidth, kInfinity) << "the button takes the whole width it is offered";
      EXPECT_EQ(frame->minHeight, c.height);
      EXPECT_EQ(frame->maxHeight, c.height) << "a long label keeps the height";
      EXPECT_EQ(frame->alignment, Alignment::center());
    }
    EXPECT_EQ(label.foregroundColor(), c.text);
    EXPECT_EQ(label.font(), c.font ? Font::system(*c.font) : Font::body());
    auto padding = label.modifier<Padding>();
    EXPECT_EQ(padding.has_value(), c.spacing.has_value());
    // Both sides are tested because a mismatch reported just above does not stop the row, and
    // reading an empty optional here would be undefined.
    if (padding && c.spacing) {
      EXPECT_EQ(padding->edges, Edges::all());
      EXPECT_EQ(padding->length, *c.spacing);
    }

    auto background = label.modifier<Background>();
    ASSERT_TRUE(background && background->content);
    const auto& shape = background->content->as<ShapeContent>();
    EXPECT_TRUE(shape.shape.sameAs(Shape::roundedRectangle(5, 5, CornerStyle::continuous)));
    ASSERT_TRUE(shape.color);
    EXPECT_EQ(shape.color->light(), c.background);
    if (c.outline) {
      EXPECT_EQ(shape.drawing, ShapeContent::Drawing::stroke);
      EXPECT_EQ(shape.stroke, StrokeStyle{}) << "1 point, butt caps, miter joins, limit 10, no dash";
      // A stroke leaves the inside of the shape open, so an outlined style must also put a plain
      // colour node in its background. It is searched for by kind, since its depth in the tree
      // does not matter here.
      auto behind = testing::ui::findFirst(*background->content, [](const Node& n) { return n.is<ColorContent>(); });
      ASSERT_TRUE(behind);
      EXPECT_EQ(behind.node().as<ColorContent>().color, platform::ViewColor::systemBackground());
    } else {
      EXPECT_EQ(shape.drawing, ShapeContent::Drawing::fill);
    }
  }
}

TEST(ButtonStylesTest, ALabelsOwnFontAndFrameWin) {
  // The label's font is applied before the style's and sits closer to the text, so 11.5 holds
  // although this style asks for 14.
  const Node body = DefaultButtonStyle("7676F8").makeBody({text("Read").font(Font::system(11.5)), false});
  EXPECT_EQ(testing::ui::find(body, "Read").font().size, 11.5);

  // The second Apple style adds only its background: a framed label keeps its own size.
  const Node icon = AppleButtonStyleDark2().makeBody({text("A").frame(50, 50), false});
  auto ref = testing::ui::find(icon, "A");
  EXPECT_EQ(ref.modifierNames(), (std::vector<std::string>{"frame", "background"}));
  EXPECT_EQ(ref.modifier<Frame>()->width, 50);
}

// Five characters match none of the supported lengths of 3, 6 and 8, so the fallback colour is
// used for the text, while color() still returns the text as it was given.
TEST(ButtonStylesTest, ADefaultStyleWithAColourOfAnotherLengthIsPracticallyInvisible) {
  DefaultButtonStyle style("12345");
  EXPECT_EQ(style.color(), "12345");
  auto label = testing::ui::find(style.makeBody({text("x"), false}), "x");
  EXPECT_EQ(label.foregroundColor(), (Color{1 / 255.0, 1 / 255.0, 0, 1 / 255.0}));
}

}  // namespace
}  // namespace zorvan
