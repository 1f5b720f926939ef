/*
 * These tests compare the rectangles that layout gives to nodes with sums worked out by hand. Each
 * sets the window, presents a tree built by a lambda, then finds nodes again by their content. A
 * node's frame() includes its padding, contentFrame() is what lies inside the modifiers, and
 * frameOf<T>() gives the rectangle at one kind of modifier. The text test first calls measureText
 * directly and then checks that a presented tree arrives at the same sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/FontRegistry.h"
#include "platform/ui/Layout.h"
#include "platform/ui/TextMeasure.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using namespace platform::ui;
using platform::EdgeInsets;
using platform::Rect;
using platform::Size;

// A view made from a function, for one-off trees.
class TreeView final : public View {
 public:
  explicit TreeView(std::function<Node(const Environment&)> make) : make_(std::move(make)) {}
  Node body(const Environment& env) const override { return make_(env); }

 private:
  std::function<Node(const Environment&)> make_;
};

class LayoutTest : public UiFixture {
 protected:
  std::shared_ptr<platform::HostingController> show(std::function<Node(const Environment&)> make) {
    return present(std::make_shared<TreeView>(std::move(make)));
  }
  // Leaving the insets out sets them to zero, so it also clears any that an earlier call left on
  // the window.
  void setWindow(Size size, EdgeInsets insets = {}) {
    window_->setBounds(size);
    window_->setSafeAreaInsets(insets);
  }
};

TEST_F(LayoutTest, PaddingFramesAndStacksResolveAsThePlatformLaysOut) {
  setWindow({400, 800});
  auto host = show([](const Environment&) {
    return vstack({color(ViewColor::rgb(1, 0, 0)).frame(100, 40).id("a").padding(),
                   color(ViewColor::rgb(0, 1, 0)).frame(50, 20).padding(Edge::leading, 10).id("b"),
                   hstack({color(ViewColor::rgb(0, 0, 1)).frame(30, 30), text("x").frame(20, 10)}, VerticalAlignment::top,
                          4)},
                  HorizontalAlignment::leading);
  });
  auto a = ui::findFirst(host->rootNode(), [](const Node& n) { return n.is<ColorContent>(); });
  // 100x40 with 16 around it, then 8 to the next child; the stack is centred in the window.
  const double stackWidth = 132, stackHeight = 72 + 8 + 20 + 8 + 30;
  // The stack is as wide as its widest child, the padded 100 + 16 + 16 = 132; the others need 60
  // and 30 + 4 + 20 = 54. Its height is 138, so left is (400 - 132) / 2 = 134 and top is (800 -
  // 138) / 2 = 331.
  const double left = (400 - stackWidth) / 2, top = (800 - stackHeight) / 2;
  EXPECT_EQ(a.frame(), (Rect{left, top, 132, 72}));
  EXPECT_EQ(a.contentFrame(), (Rect{left + 16, top + 16, 100, 40}));
  auto colors = ui::findAll(host->rootNode(), [](const Node& n) { return n.is<ColorContent>(); });
  ASSERT_EQ(colors.size(), 3u);
  // The 80 is the first child's 72 plus 8 of spacing. The width of 60 is 50 plus the 10 points of
  // leading padding, which also shift the content to left + 10.
  EXPECT_EQ(colors[1].frame(), (Rect{left, top + 80, 60, 20})) << "leading alignment, 10 points of padding";
  EXPECT_EQ(colors[1].contentFrame(), (Rect{left + 10, top + 80, 50, 20}));
  // The row starts at 80 + 20 + 8 = 108 below the top.
  EXPECT_EQ(colors[2].frame(), (Rect{left, top + 108, 30, 30}));
  auto x = ui::find(host->rootNode(), "x");
  // The text follows the 30-wide colour and 4 of spacing, so it starts at left + 34. At 10 high in
  // a 30-high row, top alignment keeps it level with the colour.
  EXPECT_EQ(x.frame(), (Rect{left + 34, top + 108, 20, 10})) << "spacing 4, aligned to the top";
}

TEST_F(LayoutTest, AnEmptyPlaceholderTakesNoRoomAndNoSpacing) {
  auto host = show([](const Environment&) {
    return vstack({color(ViewColor::rgb(1, 0, 0)).frame(10, 10), when(false, [] { return text("never"); }),
                   color(ViewColor::rgb(0, 1, 0)).frame(10, 10)});
  });
  auto colors = ui::findAll(host->rootNode(), [](const Node& n) { return n.is<ColorContent>(); });
  ASSERT_EQ(colors.size(), 2u);
  // One spacing lies between the two colours. Had the placeholder counted as a child, there would
  // be two.
  EXPECT_EQ(colors[1].frame().y - colors[0].frame().maxY(), kDefaultSpacing);
}

// A card as the screens draw it: a maximum width, centred in all the space it is given, and a
// reader choosing portrait, landscape or a scrolling landscape by the 375-point threshold.
Node card(const GeometryProxy& proxy) {
  // The comparison includes equality, so a 500x500 space is portrait and gets the 350 limit.
  const bool portrait = proxy.size.height >= proxy.size.width;
  const double maxWidth = portrait ? 350 : 450;
  // The order of the frames matters. The inner one limits the width: 320 offered stays 320, while
  // 430 becomes 350. The outer one then grows to all the space offered, which centres the limited
  // card in it. The colour has a height but no width, so it stretches the stack to the limit.
  Node body = vstack({text(portrait ? "portrait" : "landscape"), color(ViewColor::rgb(1, 1, 1)).frame(std::nullopt, 300)})
                  .background(ViewColor::rgb(0, 0, 0))
                  .frame(FlexibleFrame{0, std::nullopt, maxWidth, std::nullopt, std::nullopt, std::nullopt, {}})
                  .frame(FlexibleFrame{std::nullopt, std::nullopt, kInfinity, std::nullopt, std::nullopt, kInfinity, {}})
                  .id("card");
  // The threshold is tested against the height the reader reports, not the window's. A window 414
  // high with a bottom inset of 40 leaves 374 and scrolls, while 430 with 21 leaves 409 and does
  // not.
  if (!portrait && proxy.size.height <= 375) return scrollView(std::move(body), Axis::vertical, false);
  return body;
}

TEST_F(LayoutTest, TheReaderReportsTheSafeAreaAndTheCardHonoursItsThresholdAndMaximumWidth) {
  struct Case {
    const char* name;
    Size window;
    EdgeInsets insets;
    // The window less its insets. For the 430 wide portrait, 932 - 59 - 34 = 839 high; for the
    // landscape 430 high, 932 - 59 - 59 = 814 wide.
    Size reported;
    const char* shape;
    double cardWidth;
    bool scrolls;
  };
  const Case cases[] = {
      {"320 wide portrait", {320, 568}, {20, 0, 0, 0}, {320, 548}, "portrait", 320, false},
      {"375 wide portrait", {375, 667}, {20, 0, 0, 0}, {375, 647}, "portrait", 350, false},
      {"430 wide portrait", {430, 932}, {59, 0, 34, 0}, {430, 839}, "portrait", 350, false},
      {"landscape 320 high", {568, 320}, {}, {568, 320}, "landscape", 450, true},
      {"landscape 375 high", {667, 375}, {}, {667, 375}, "landscape", 450, true},
      {"landscape 430 high", {932, 430}, {0, 59, 21, 59}, {814, 409}, "landscape", 450, false},
      {"landscape 414 high, insets below 375", {896, 414}, {0, 44, 40, 44}, {808, 374}, "landscape", 450, true},
      {"square counts as portrait", {500, 500}, {}, {500, 500}, "portrait", 350, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setWindow(c.window, c.insets);
    // Shared rather than captured by reference, because the presented tree may keep the closure
    // after this scope's locals are gone.
    auto reported = std::make_shared<Size>();
    auto host = show([reported](const Environment&) {
      return geometryReader([reported](const GeometryProxy& proxy) {
        *reported = proxy.size;
        return card(proxy);
      });
    });
    EXPECT_EQ(*reported, c.reported);
    auto shape = ui::find(*host, c.shape);
    ASSERT_TRUE(shape);
    // Finding any stack is not enough: the match also needs a FlexibleFrame among its modifiers,
    // which marks the one built by card().
    auto cardRef = ui::findFirst(host->rootNode(), [](const Node& n) {
      return n.is<StackContent>() && std::any_of(n.modifiers.begin(), n.modifiers.end(), [](const Modifier& m) {
               return std::holds_alternative<FlexibleFrame>(m);
             });
    });
    ASSERT_TRUE(cardRef);
    // The card carries two flexible frames. The expected width is that of the inner, limited one;
    // on a 375 wide window the outer would give 375, not 350.
    EXPECT_EQ(cardRef.frameOf<FlexibleFrame>().width, c.cardWidth);
    EXPECT_EQ(cardRef.frameOf<Background>().width, c.cardWidth) << "the card fills its frame";
    EXPECT_EQ(static_cast<bool>(ui::findKind<ScrollContent>(*host)), c.scrolls);
    // The card sits inside the safe area, horizontally centred in it.
    const Rect frame = cardRef.frameOf<FlexibleFrame>();
    // Both sides are gaps measured from the safe area's edges. In the landscape 430 high case the
    // card runs from 241 to 691, so the left gap is 241 - 59 = 182 and the right one is 814 - 691
    // + 59 = 182.
    EXPECT_NEAR(frame.x - c.insets.leading, c.reported.width - frame.maxX() + c.insets.leading, 0.001);
    EXPECT_GE(frame.y, c.insets.top);
    // Each round presents a new host, so this one is taken down and its pending work drained
    // before the window changes again.
    host->dismiss(false);
    drainMain();
  }
}

TEST_F(LayoutTest, ABackgroundReachesUnderTheSafeAreaWhereItTouchesIt) {
  setWindow({390, 844}, {47, 0, 34, 0});
  auto host = show([](const Environment&) {
    return color(ViewColor::rgb(0, 0, 0)).background(ViewColor::rgb(1, 1, 1)).frame(std::nullopt, std::nullopt);
  });
  auto root = ui::findFirst(host->rootNode(), [](const Node& n) { return n.is<ColorContent>(); });
  // A colour without a size fills the safe area: it starts at 47 and is 844 - 47 - 34 = 763 high.
  EXPECT_EQ(root.contentFrame(), (Rect{0, 47, 390, 763}));
  auto backdrop = root.decoration<Background>();
  ASSERT_TRUE(backdrop);
  // The background touches the safe area's edges, so it grows over both insets to the whole
  // window, while the content stays inside.
  EXPECT_EQ(backdrop.frame(), (Rect{0, 0, 390, 844}));
}

TEST_F(LayoutTest, TextsAreMeasuredWithTheirFontsMetricsAndWrapAtTheirWidth) {
  const auto regular = measureText("Sign in", Font::system(17), std::nullopt);
  const auto bold = measureText("Sign in", Font::system(17).withBoldTrait(), std::nullopt);
  const auto larger = measureText("Sign in", Font::system(34), std::nullopt);
  // An assertion rather than an expectation, because the line height check below dereferences
  // these metrics.
  ASSERT_TRUE(metricsFor(Font::system(17))) << "the bundle's Roboto is read with FreeType";
  EXPECT_GT(regular.width, 30);
  EXPECT_LT(regular.width, 80);
  EXPECT_GT(bold.width, regular.width);
  // Twice the point size should give about twice the width; the tolerance of 2 leaves room for
  // rounding.
  EXPECT_NEAR(larger.width, 2 * regular.width, 2);
  EXPECT_NEAR(regular.height, 17 * metricsFor(Font::system(17))->lineHeight(), 1);
  // "iiii" is narrower than "WWWW": widths come from the glyphs, not from a count.
  EXPECT_LT(measureText("iiii", Font::system(17), std::nullopt).width,
            measureText("WWWW", Font::system(17), std::nullopt).width / 2);

  const std::string words = "The quick brown fox jumps over the lazy dog";
  const auto line = measureText(words, Font::system(17), std::nullopt);
  const auto wrapped = measureText(words, Font::system(17), 120.0);
  EXPECT_LE(wrapped.width, 120);
  // At a width of 120 the sentence needs three lines or more, so the limit of 2 below really cuts
  // it and gives exactly two line heights.
  EXPECT_GE(wrapped.height, 3 * regular.height);
  EXPECT_EQ(measureText(words, Font::system(17), 120.0, 2).height, 2 * regular.height) << "line limit";
  // Empty text measures as nothing at all, not as one empty line.
  EXPECT_EQ(measureText("", Font::system(17), 120.0), (Size{0, 0}));
  EXPECT_LT(line.height, 2 * regular.height);

  // In a tree: the text takes its measured size, fixed size keeps it on one line.
  auto host = show([words](const Environment&) {
    return vstack({text(words).frame(FlexibleFrame{0, std::nullopt, 120, std::nullopt, std::nullopt, std::nullopt, {}}),
                   text(words).fixedSize().frame(120, std::nullopt)});
  });
  auto texts = ui::findAll(host->rootNode(), [](const Node& n) { return n.is<TextContent>(); });
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].contentFrame().size(), wrapped);
  // The frame offers 120, but fixedSize makes the text ignore the offer, so its content keeps the
  // unwrapped size and may be wider than the frame.
  EXPECT_EQ(texts[1].contentFrame().size(), line);
}

}  // namespace
}  // namespace zorvan::testing
