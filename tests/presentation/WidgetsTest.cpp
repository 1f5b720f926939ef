/*
 * Tests the small reusable views: text input, activity indicator, share sheet, separators, loading
 * indicator and toast, together with the image lookup of the base view model. Tests of wrapped
 * widgets present a view, find the platform widget behind it and read its properties; the others
 * walk the node tree and read the modifiers on a node. State changes are followed by a drain of
 * the main queue before the result is read.
 */
#include <gtest/gtest.h>

#include "platform/observation/State.h"
#include "presentation/color/ColorFromHex.h"
#include "presentation/overlays/LoadingView.h"
#include "presentation/overlays/ToastView.h"
#include "presentation/viewmodel/ViewModel.h"
#include "presentation/widgets/ActivityIndicator.h"
#include "presentation/widgets/LineView.h"
#include "presentation/widgets/SharedSheet.h"
#include "presentation/widgets/TextView.h"
#include "support/ui/FakeBundle.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using namespace platform::ui;
using platform::Color;
using platform::ColorScheme;
using platform::ViewColor;

// Resolves for the light scheme whatever the fixture is set to, so an expected colour depends only
// on its hex text.
Color hex(const char* text) { return colorFromHex(text).resolve(ColorScheme::light); }

// A text input's model that records what it is told.
class InputModel final : public TextViewProtocol {
 public:
  // Three different pure colours, so that a mix-up of text, background and border would show in
  // the comparison.
  ViewColor textColor() override { return ViewColor::rgb(1, 0, 0); }
  ViewColor textBackgroundColor() override { return ViewColor::rgb(0, 1, 0); }
  ViewColor textBorderColor() override { return ViewColor::rgb(0, 0, 1); }
  void setLabelHidden(bool hidden) override { hiddenReports.push_back(hidden); }
  void textDidChange(const std::string& text) override { texts.push_back(text); }

  std::vector<bool> hiddenReports;
  std::vector<std::string> texts;
};

class WidgetsTest : public UiFixture {};

TEST_F(WidgetsTest, TheTextInputTakesItsColoursFromItsMode) {
  struct Case {
    const char* name;
    bool dark, custom;
    Color text, background, border;
  };
  // With custom set, the model's colours are used and the dark flag no longer matters, which is
  // why the first case sets both. Without it the model's colours are ignored: text and border
  // share one grey, and the background is black or white.
  const Case cases[] = {
      {"custom wins over dark", true, true, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}},
      {"dark", true, false, hex("706863"), {0, 0, 0, 1}, hex("706863")},
      {"light", false, false, hex("959398"), {1, 1, 1, 1}, hex("959398")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = present(std::make_shared<TextView>(std::make_shared<InputModel>(), c.dark, c.custom));
    auto input = ui::findWidget<platform::TextInputView>(*screen);
    ASSERT_TRUE(input);
    // The chosen colour is expected in the light variant even for the dark cases, because the mode
    // comes from the constructor's flags and not from the colour scheme.
    EXPECT_EQ(input->textColor->light(), c.text);
    EXPECT_EQ(input->backgroundColor->light(), c.background);
    EXPECT_EQ(input->borderColor->light(), c.border);
    EXPECT_EQ(input->cornerRadius, 10);
    EXPECT_EQ(input->borderWidth, 1);
    EXPECT_TRUE(input->clipsToBounds);
    EXPECT_FALSE(input->scrollEnabled);
    screen->dismiss(false);
  }
}

TEST_F(WidgetsTest, TheTextInputReportsEveryEditWithItsText) {
  auto model = std::make_shared<InputModel>();
  auto screen = present(std::make_shared<TextView>(model, false, false));
  auto input = ui::findWidget<platform::TextInputView>(*screen);
  ASSERT_TRUE(input);

  ASSERT_TRUE(ui::typeText(*screen, "a\xC3\xA9"));  // two edits: a, then é
  // Removes the whole é, although it takes two bytes in UTF-8, and leaves "a"; the second call
  // leaves an empty text.
  input->deleteBackward();
  input->deleteBackward();
  input->typeText(" ");
  input->replaceText("");
  // The label is hidden exactly when the text after the edit is not empty. The texts a, aé, a,
  // empty, space, empty therefore give true, true, true, false, true, false; a single space counts
  // as text.
  EXPECT_EQ(model->hiddenReports, (std::vector<bool>{true, true, true, false, true, false}));
  EXPECT_EQ(model->texts, (std::vector<std::string>{"a", "a\xC3\xA9", "a", "", " ", ""}));

  // The same input is kept across renders, with what the player typed.
  input->typeText("kept");
  // Forces a render with no state change; the input must be neither replaced nor reset by it.
  screen->renderNow();
  EXPECT_EQ(ui::findWidget<platform::TextInputView>(*screen), input);
  EXPECT_EQ(input->text(), "kept");
}

class SpinnerView final : public View {
 public:
  Node body(const Environment&) const override {
    // The indicator gets a binding to the state rather than its current value, so it can follow
    // later changes of running.
    return ActivityIndicator(running.binding(), platform::ActivityIndicatorStyle::large, ViewColor::white())
        .body(Environment{});
  }
  platform::State<bool> running{false};
};

TEST_F(WidgetsTest, TheActivityIndicatorRunsWhileItsBindingIsTrue) {
  auto view = std::make_shared<SpinnerView>();
  auto screen = present(view);
  auto spinner = ui::findWidget<platform::ActivityIndicatorView>(*screen);
  ASSERT_TRUE(spinner);
  EXPECT_FALSE(spinner->isAnimating());
  EXPECT_EQ(spinner->style(), platform::ActivityIndicatorStyle::large);
  EXPECT_EQ(spinner->color(), ViewColor::white());

  view->running.set(true);
  drainMain();
  // The running animation must be switched on the existing spinner; a new one made for each change
  // would fail here.
  EXPECT_EQ(ui::findWidget<platform::ActivityIndicatorView>(*screen), spinner);
  EXPECT_TRUE(spinner->isAnimating());
  view->running.set(false);
  drainMain();
  EXPECT_FALSE(spinner->isAnimating());
}

TEST_F(WidgetsTest, TheShareSheetIsMadeEvenWithoutItems) {
  // An empty list must still produce a sheet, and a list mixing a string and a number must arrive
  // unchanged and in order.
  for (const auto& items : {std::vector<Value>{}, std::vector<Value>{"log.txt", 3}}) {
    auto screen = present(std::make_shared<SharedSheet>(items));
    auto sheet = ui::findWidget<platform::ActivityViewController>(*screen);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->activityItems(), items);
    screen->dismiss(false);
  }
}

TEST_F(WidgetsTest, SeparatorsAreOnePointLinesAcrossTheWidth) {
  for (auto [node, colour] :
       {std::pair{LineView().body({}), hex("E4E1EA")}, std::pair{DarkLineView().body({}), hex("222123")}}) {
    auto line = ui::findFirst(node, [](const Node& n) { return n.is<ShapeContent>(); });
    ASSERT_TRUE(line);
    const auto& shape = line->as<ShapeContent>();
    EXPECT_EQ(shape.drawing, ShapeContent::Drawing::stroke);
    EXPECT_EQ(shape.stroke.lineWidth, 1);
    // For a rectangle 200 wide the separator is one segment along the top edge, from (0, 0) to
    // (200, 0). The rectangle's height of 1 plays no part in the path.
    Path expected;
    expected.moveTo({0, 0});
    expected.addLineTo({200, 0});
    EXPECT_EQ(shape.shape.pathIn(Rect{0, 0, 200, 1}), expected);
    // The whole list is compared, so adding, dropping or reordering a modifier on the separator
    // needs a change here too.
    EXPECT_EQ(line.modifierNames(), (std::vector<std::string>{"frame", "padding", "foregroundColor"}));
    EXPECT_EQ(line.modifier<Frame>()->height, 1);
    // The height is fixed but the width is left open, which lets the line stretch to whatever its
    // container offers.
    EXPECT_FALSE(line.modifier<Frame>()->width.has_value());
    EXPECT_EQ(line.modifier<Padding>()->edges, Edges::horizontal());
    EXPECT_EQ(line.foregroundColor(), colour);
  }
}

TEST_F(WidgetsTest, TheLoadingIndicatorFollowsTheAppearance) {
  auto loading = platform::HostingController::make(std::make_shared<LoadingView>());
  auto spinner = ui::findKind<ProgressContent>(*loading);
  ASSERT_TRUE(spinner);
  EXPECT_EQ(spinner.modifier<ProgressViewStyle>()->style, ProgressStyle::circular);
  EXPECT_EQ(spinner.modifier<Tint>()->color, ViewColor::black());
  // The 120 by 120 frame belongs to the node around the spinner, not to the spinner itself, hence
  // the step to the parent.
  auto frame = spinner.parent().modifier<Frame>();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 120);
  EXPECT_EQ(frame->height, 120);

  setColorScheme(ColorScheme::dark);
  drainMain();
  // Searched again after the change, so that the tint is read from the tree as it now stands.
  EXPECT_EQ(ui::findKind<ProgressContent>(*loading).modifier<Tint>()->color, ViewColor::white());
}

TEST_F(WidgetsTest, AToastShowsItsTextAsItIsInAWhiteBubble) {
  // An ordinary message, an empty one and one that looks like a text key: each must appear word
  // for word, so the toast does no lookup of its own.
  for (const char* message : {"Saved", "", "title_eula_win"}) {
    auto toast = platform::HostingController::make(std::make_shared<ToastView>(message));
    auto text = ui::find(*toast, message);
    ASSERT_TRUE(text);
    EXPECT_EQ(text.font(), Font::system(15));
    EXPECT_EQ(text.foregroundColor(), (Color{0, 0, 0, 1}));
    EXPECT_EQ(text.backgroundColor(), (Color{1, 1, 1, 0.85}));
    // Both paddings sit on the text node and their order counts: 10 comes first and 15 second.
    auto paddings = text.modifiers<Padding>();
    ASSERT_EQ(paddings.size(), 2u);
    EXPECT_EQ(paddings[0].length, 10);
    EXPECT_EQ(paddings[1].length, 15);
    EXPECT_TRUE(
        text.parent().modifier<ClipShape>()->shape.sameAs(Shape::roundedRectangle(15, 15, CornerStyle::continuous)));
  }
}

class BundleModel final : public ViewModel {
 public:
  // The lookup happens in the constructor, so the bundle must be registered before the model is
  // made.
  BundleModel() { resolveBundle(); }
};

TEST_F(WidgetsTest, TheBaseViewModelAnswersBundleImagesOrAnEmptyOne) {
  EXPECT_TRUE(ViewModel().image("icon_close@2x").isEmpty()) << "no bundle yet";
  container_->registerService<ZorvanBundleProtocol>([](Container&) { return std::make_shared<FakeBundle>(); });
  BundleModel model;
  ASSERT_TRUE(model.bundle);
  auto close = model.image("icon_close@2x");
  EXPECT_FALSE(close.isEmpty());
  EXPECT_EQ(close.scale(), 2);
  EXPECT_EQ(close.name(), "icon_close@2x");
  // An unknown name and an empty one both give an empty image rather than a failure, even with a
  // bundle present.
  EXPECT_TRUE(model.image("no_such_picture").isEmpty());
  EXPECT_TRUE(model.image("").isEmpty());
}

}  // namespace
}  // namespace zorvan::testing
