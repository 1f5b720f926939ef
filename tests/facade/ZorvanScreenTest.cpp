/*
 * Presents a small hand-made card and checks that ZorvanScreen can read, operate and draw it. Some
 * checks go through the element tree: its frames, colours and flags, and the taps and typed text
 * that act on it. Others compare pixels, using the frames of that tree to decide where to look.
 * Board and EditsModel are shared by the fixture and the view, so a test sees the effect of an
 * action in objects it already holds. One test uses the application's window and a router instead
 * of the card.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <zorvan/ZorvanHost.h>
#include <zorvan/ZorvanScreen.h>

#include "platform/graphics/PngCodec.h"
#include "platform/observation/ObservableObject.h"
#include "platform/observation/Published.h"
#include "presentation/widgets/TextView.h"
#include "sdk/router/ZorvanRouter.h"
#include "support/TempDirectory.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using namespace platform::ui;

// A card as the library's screens make them: a red rounded surface with a title, a button named
// "plus", a disabled one, a text with a tap action and a text field.
class Board : public platform::ObservableObject {
 public:
  platform::Published<int> plus{this, 0};
  platform::Published<int> touched{this, 0};
};

class EditsModel final : public TextViewProtocol {
 public:
  platform::ViewColor textColor() override { return platform::ViewColor::black(); }
  platform::ViewColor textBackgroundColor() override { return platform::ViewColor::white(); }
  platform::ViewColor textBorderColor() override { return platform::ViewColor::black(); }
  void setLabelHidden(bool) override {}
  // Keeps the text as the field reports it, which shows that typing reached the model and not just
  // the element.
  void textDidChange(const std::string& text) override { typed = text; }
  std::string typed;
};

class BoardView final : public View {
 public:
  BoardView(std::shared_ptr<Board> board, std::shared_ptr<EditsModel> edits)
      : board(std::move(board)), edits(std::move(edits)) {}
  Node body(const Environment&) const override {
    // A copy of the pointer, so the actions capture the board itself and stay valid after this
    // view object is gone.
    auto b = board;
    FlexibleFrame card;
    card.minWidth = 0;
    card.maxWidth = 300;
    // The order of the modifiers shapes the card. Padding comes before the background so that the
    // red covers those 24 points too, and the clipping comes after the background so that it cuts
    // the red corners. The frame then limits the result to 300 points.
    return vstack({text("Board").font(Font::system(20)).foregroundColor(ViewColor::white()),
                   button("Plus", [b] { b->plus = b->plus() + 1; }).id("plus"),
                   button("Never", [b] { b->plus = 100; }).id("never").disabled(),
                   text("Touch").onTapGesture([b] { b->touched = b->touched() + 1; }),
                   TextView(edits, false, false).body(Environment{}).frame(200, 60)})
        .padding(24)
        .background(ViewColor::rgb(1, 0, 0))
        .clipShape(Shape::roundedRectangle(30))
        .frame(card);
  }
  std::shared_ptr<Board> board;
  std::shared_ptr<EditsModel> edits;
};

// Searches depth first, a parent before its children, so the first match in that order wins; null
// when nothing matches. The pointer leads into the given tree and is valid only as long as that
// tree lives.
const ZorvanScreenElement* findElement(const ZorvanScreenElement& at,
                                       const std::function<bool(const ZorvanScreenElement&)>& match) {
  if (match(at)) return &at;
  for (const auto& child : at.children) {
    if (auto* found = findElement(child, match)) return found;
  }
  return nullptr;
}
const ZorvanScreenElement* byId(const ZorvanScreenElement& root, const std::string& id) {
  return findElement(root, [&](const ZorvanScreenElement& e) { return e.identifier == id; });
}
// Restricted to the text kind, so a button or field with the same words is not mistaken for a
// label.
const ZorvanScreenElement* byText(const ZorvanScreenElement& root, const std::string& text) {
  return findElement(root, [&](const ZorvanScreenElement& e) {
    return e.kind == ZorvanScreenElement::Kind::text && e.text == text;
  });
}

class ZorvanScreenTest : public UiFixture {
 protected:
  std::shared_ptr<platform::HostingController> showBoard() {
    return present(std::make_shared<BoardView>(board_, edits_));
  }
  std::shared_ptr<Board> board_ = std::make_shared<Board>();
  std::shared_ptr<EditsModel> edits_ = std::make_shared<EditsModel>();
};

class HostWindowTest : public RuntimeFixture {};

TEST_F(HostWindowTest, TheApplicationHasAKeyWindowFromLaunchThatTheLibrarysScreensGoUpOver) {
  // Clears what earlier tests left in the shared scenes, so that the key window found below comes
  // from the call to application().
  platform::ApplicationScenes::shared().reset();
  ZorvanHost::application();
  auto window = platform::ApplicationScenes::shared().keyWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->rootViewController());
  EXPECT_FALSE(ZorvanScreen::presented()) << "only the game shows";

  auto router = std::make_shared<ZorvanRouter>();
  router->showAlertView("alert_title", "alert_text", [] {});
  // The alert may go up on a later turn, so the queue is run before the screen is read.
  drainMain();
  auto screen = ZorvanScreen::presented();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(byText(*screen, "alert_title"));
  EXPECT_EQ(router->getRootViewController(), window->rootViewController()->presentedViewController());
}

TEST_F(ZorvanScreenTest, APresentedScreenReadsAsLaidOutElements) {
  EXPECT_FALSE(ZorvanScreen::presented());
  showBoard();
  auto screen = ZorvanScreen::presented();
  ASSERT_TRUE(screen);
  // The card: 300 points wide at most, centred in the 390-point window, red behind, rounded.
  EXPECT_EQ(screen->frame.width, 300);
  // (390 - 300) / 2 = 45 points remain on either side.
  EXPECT_EQ(screen->frame.x, 45);
  EXPECT_EQ(screen->background, (ZorvanScreenColor{1, 0, 0, 1}));
  EXPECT_EQ(screen->cornerRadius, 30);

  auto* title = byText(*screen, "Board");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->fontSize, 20);
  EXPECT_EQ(title->foreground, (ZorvanScreenColor{1, 1, 1, 1}));
  EXPECT_GT(title->contentFrame.width, 0);

  auto* plus = byId(*screen, "plus");
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->kind, ZorvanScreenElement::Kind::button);
  EXPECT_TRUE(plus->tappable);
  EXPECT_TRUE(plus->enabled);
  EXPECT_FALSE(byId(*screen, "never")->enabled);
  EXPECT_TRUE(findElement(*screen, [](const auto& e) { return e.text == "Touch" && e.tappable; }));
  EXPECT_TRUE(findElement(*screen, [](const auto& e) { return e.kind == ZorvanScreenElement::Kind::input; }));
}

TEST_F(ZorvanScreenTest, TapsRunWhatIsUnderThemAndDisabledButtonsIgnoreThem) {
  showBoard();
  // A copy of the whole tree, so the element pointers looked up in it stay valid while the
  // positions are worked out.
  auto screen = *ZorvanScreen::presented();
  auto centreX = [](const ZorvanScreenElement* e) { return e->contentFrame.x + e->contentFrame.width / 2; };
  auto centreY = [](const ZorvanScreenElement* e) { return e->contentFrame.y + e->contentFrame.height / 2; };
  const double plusX = centreX(byId(screen, "plus")), plusY = centreY(byId(screen, "plus"));
  const double neverX = centreX(byId(screen, "never")), neverY = centreY(byId(screen, "never"));
  const double touchX = centreX(byText(screen, "Touch")), touchY = centreY(byText(screen, "Touch"));
  const struct {
    const char* name;
    std::function<bool()> tap;
    bool ran;
    int plus;
    int touched;
  } cases[] = {
      {"button by identifier", [] { return ZorvanScreen::tap("plus"); }, true, 1, 0},
      {"button at its centre", [=] { return ZorvanScreen::tap(plusX, plusY); }, true, 1, 0},
      {"tap action at its centre", [=] { return ZorvanScreen::tap(touchX, touchY); }, true, 0, 1},
      {"disabled button by identifier", [] { return ZorvanScreen::tap("never"); }, false, 0, 0},
      {"disabled button at its centre", [=] { return ZorvanScreen::tap(neverX, neverY); }, false, 0, 0},
      {"nothing there", [] { return ZorvanScreen::tap(2, 2); }, false, 0, 0},
      {"unknown identifier", [] { return ZorvanScreen::tap("minus"); }, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting each case from zero makes the counts independent of the order of the table. A
    // disabled button that ran after all would leave 100 here.
    board_->plus = 0;
    board_->touched = 0;
    EXPECT_EQ(c.tap(), c.ran);
    EXPECT_EQ(board_->plus(), c.plus);
    EXPECT_EQ(board_->touched(), c.touched);
  }
}

TEST_F(ZorvanScreenTest, TypedTextGoesIntoTheFieldAndShowsInItsElement) {
  EXPECT_FALSE(ZorvanScreen::typeText("no screen"));
  showBoard();
  // No tap on the field comes first. The word is in Cyrillic, two bytes for each letter in UTF-8,
  // so it also covers characters longer than one byte.
  EXPECT_TRUE(ZorvanScreen::typeText("Привет"));
  EXPECT_EQ(edits_->typed, "Привет");
  auto screen = ZorvanScreen::presented();
  auto* input = findElement(*screen, [](const auto& e) { return e.kind == ZorvanScreenElement::Kind::input; });
  ASSERT_TRUE(input);
  EXPECT_EQ(input->text, "Привет");
}

TEST_F(ZorvanScreenTest, BackDismissesTheTopScreenUnlessItMustStay) {
  EXPECT_FALSE(ZorvanScreen::back()) << "only the game shows";
  auto screen = showBoard();
  // A screen marked this way refuses to go back and stays up; clearing the mark lets the same call
  // succeed.
  screen->setModalInPresentation(true);
  EXPECT_FALSE(ZorvanScreen::back());
  screen->setModalInPresentation(false);
  EXPECT_TRUE(ZorvanScreen::back());
  drainMain();
  EXPECT_EQ(topController(), game_);
}

// The pixel at a point of the window, drawn at one pixel per point.
std::array<std::uint8_t, 4> pixelAt(const std::vector<std::uint8_t>& rgba, int width, double x, double y) {
  // Rows follow one another with four bytes for each pixel, and fractions are cut off. With a
  // width of 390, the point (12, 2) starts at byte (2 * 390 + 12) * 4 = 3168. The point must lie
  // within the drawing.
  const auto at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

TEST_F(ZorvanScreenTest, TheDrawingShowsTheScreensColoursCornersAndText) {
  showBoard();
  auto screen = *ZorvanScreen::presented();
  const auto rgba = ZorvanScreen::draw(390, 844);
  ASSERT_EQ(rgba.size(), 390u * 844 * 4);
  using Pixel = std::array<std::uint8_t, 4>;
  auto* title = byText(screen, "Board");
  auto* input = findElement(screen, [](const auto& e) { return e.kind == ZorvanScreenElement::Kind::input; });
  // The card's red reaches 24 points around its widest element (the field) and its first (the title).
  const double left = input->contentFrame.x - 24, top = title->contentFrame.y - 24;
  const double midY = input->contentFrame.y + input->contentFrame.height / 2;
  // Half of the 24 points of padding, so no content covers the red there.
  EXPECT_EQ(pixelAt(rgba, 390, left + 12, midY), (Pixel{255, 0, 0, 255})) << "inside the card";
  // One point in from both edges is 29 points from the corner circle's centre on each axis, about
  // 41 in a straight line, and so outside its radius of 30.
  EXPECT_EQ(pixelAt(rgba, 390, left + 1, top + 1), (Pixel{0, 0, 0, 0})) << "outside its rounded corner";
  EXPECT_EQ(pixelAt(rgba, 390, left - 3, midY), (Pixel{0, 0, 0, 0})) << "the game shows through";
  // The white title's glyphs are in its frame.
  int white = 0;
  for (double y = title->contentFrame.y; y < title->contentFrame.y + title->contentFrame.height; ++y) {
    for (double x = title->contentFrame.x; x < title->contentFrame.x + title->contentFrame.width; ++x) {
      // Counts only fully white pixels; smoothed glyph edges mixed with red are left out.
      white += pixelAt(rgba, 390, x, y) == Pixel{255, 255, 255, 255};
    }
  }
  EXPECT_GT(white, 20);
  // The field's white box.
  EXPECT_EQ(pixelAt(rgba, 390, input->contentFrame.x + input->contentFrame.width - 20, input->contentFrame.y + 30),
            (Pixel{255, 255, 255, 255}));

  // Half the size draws the same at half the scale; sizes out of range draw nothing.
  const auto half = ZorvanScreen::draw(195, 422);
  // Both coordinates are halved along with the picture, from 390 by 844 to 195 by 422, so this is
  // the same spot in the padding as before.
  EXPECT_EQ(pixelAt(half, 195, (left + 12) / 2, midY / 2), (Pixel{255, 0, 0, 255}));
  EXPECT_TRUE(ZorvanScreen::draw(0, 844).empty());
  EXPECT_TRUE(ZorvanScreen::draw(390, 5000).empty());
}

TEST_F(ZorvanScreenTest, ASavedPictureIsThePngOfTheDrawing) {
  showBoard();
  TempDirectory folder;
  const auto path = folder / "board.png";
  ASSERT_TRUE(ZorvanScreen::savePng(path, 390, 844));
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = platform::decodePng(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 390);
  EXPECT_EQ(decoded->height, 844);
  // PNG loses nothing, so every byte must come back; this also needs two drawings of the same
  // screen to be identical.
  EXPECT_EQ(decoded->rgba, ZorvanScreen::draw(390, 844));

  // The folder does not exist: saving must fail and must not create it.
  EXPECT_FALSE(ZorvanScreen::savePng(folder / "missing/board.png", 390, 844));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace
}  // namespace zorvan::testing
