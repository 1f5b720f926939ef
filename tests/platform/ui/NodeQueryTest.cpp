/*
 * These tests check what queries on a node tree report: the order of modifiers, the font and
 * colour a text ends up with, whether it is disabled and where a tap lands. TreeView wraps its
 * cases in one stack with an outer font, bold and a button style, so each result tells which layer
 * won. Settings nearer to the text beat those further out, and a background takes its font but not
 * its colour from the text it belongs to.
 */
#include <gtest/gtest.h>

#include "platform/ui/ButtonStyle.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using namespace platform::ui;
using platform::Color;
using platform::ColorScheme;
using platform::ViewColor;

// A style that paints its labels red in a 20-point font, like the library's styles do.
class RedStyle final : public ButtonStyle {
 public:
  std::string name() const override { return "red"; }
  Node makeBody(const ButtonStyleConfiguration& c) const override {
    // The colour and font go around the finished label, so a colour the label sets itself is
    // nearer to the text and wins.
    return c.label.foregroundColor(ViewColor::red()).font(Font::system(20));
  }
};

class TreeView final : public View {
 public:
  Node body(const Environment&) const override {
    // body() is const, but the actions have to count. They capture a raw pointer, so the view must
    // be alive when one runs; the tap test holds it for that reason.
    auto self = const_cast<TreeView*>(this);
    return vstack({
                      text("plain"),
                      text("own").font(Font::system(9)).foregroundColor(ViewColor::rgb(0, 0, 1)),
                      button([self] { ++self->taps; }, text("styled")),
                      button([self] { ++self->taps; }, text("coloured label").foregroundColor(ViewColor::green())),
                      button([self] { ++self->taps; }, text("default")).buttonStyle(nullptr),
                      vstack({button([self] { ++self->taps; }, text("off"))}).disabled(),
                      text("card")
                          .foregroundColor(ViewColor::white())
                          .background(text("behind"))
                          .onTapGesture([self] { ++self->gestures; }),
                  })
        .font(Font::system(14))
        .bold()
        .buttonStyle(std::make_shared<RedStyle>());
  }
  // Button actions count here and tap gestures below, so a tap that reaches the wrong kind of
  // handler shows up.
  int taps = 0;
  int gestures = 0;
};

class NodeQueryTest : public UiFixture {};

TEST_F(NodeQueryTest, KeepsModifiersInTheOrderTheyWereApplied) {
  auto node = text("x").padding(Edge::top).font(Font::system(12)).padding(Edge::leading, 3).background(
      ViewColor::white());
  auto ref = ui::find(node, "x");
  // The two paddings stay separate entries on either side of the font instead of being merged.
  EXPECT_EQ(ref.modifierNames(), (std::vector<std::string>{"padding", "font", "padding", "background"}));
  auto paddings = ref.modifiers<Padding>();
  ASSERT_EQ(paddings.size(), 2u);
  EXPECT_EQ(paddings[0].edges, Edges(Edge::top));
  EXPECT_FALSE(paddings[0].length.has_value()) << "no length means the platform's standard amount";
  EXPECT_EQ(paddings[1].length, 3);
}

TEST_F(NodeQueryTest, ResolvesFontsAndColoursTheWayThePlatformDoes) {
  auto screen = present(std::make_shared<TreeView>());
  struct Case {
    const char* text;
    double size;
    std::optional<Color> colour;
  };
  // The button with a null style drops the red one, so its font falls back to the stack's 14 and
  // its colour to the accent. An empty colour means that nothing set one. The light variants are
  // expected because the fixture starts in the light scheme.
  const Case cases[] = {
      {"plain", 14, std::nullopt},                          // from the stack
      {"own", 9, Color{0, 0, 1, 1}},                        // its own beat the outer ones
      {"styled", 20, ViewColor::red().light()},             // the container's style
      {"coloured label", 20, ViewColor::green().light()},   // the label's own colour beats the style's
      {"default", 14, ViewColor::accent().light()},         // the platform's default style tints
      {"behind", 14, std::nullopt},                         // a background is outside the text's colour
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto ref = ui::find(*screen, c.text);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref.font().size, c.size);
    // Bold comes from the outer stack and holds in all these cases, even where the font itself was
    // replaced with size 9 or 20.
    EXPECT_TRUE(ref.font().bold);
    EXPECT_EQ(ref.foregroundColor(), c.colour);
  }
  EXPECT_EQ(ui::find(*screen, "card").foregroundColor(), (Color{1, 1, 1, 1}));
}

TEST_F(NodeQueryTest, TapsReachEnabledButtonsAndGesturesOnly) {
  auto view = std::make_shared<TreeView>();
  auto screen = present(view);
  EXPECT_TRUE(ui::tap(*screen, "styled"));
  EXPECT_FALSE(ui::tap(*screen, "off")) << "a disabled container disables its buttons";
  EXPECT_TRUE(ui::find(*screen, "off").isDisabled());
  EXPECT_FALSE(ui::tap(*screen, "nowhere"));
  // Of the three taps above only "styled" ran an action; the disabled button and the missing text
  // added nothing.
  EXPECT_EQ(view->taps, 1);

  EXPECT_TRUE(ui::tap(*screen, "card"));
  EXPECT_TRUE(ui::tap(*screen, "behind")) << "a tap on the background reaches the card's gesture";
  EXPECT_EQ(view->gestures, 2);
}

}  // namespace
}  // namespace zorvan::testing
