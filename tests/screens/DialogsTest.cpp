/*
 * Tests the dialog cards: what their buttons do, their colours in both schemes, their outer frame
 * and their texts. The fixture registers a fake router, a recording authorize service and a fake
 * bundle in the container, where the view models find them. Router, service and the callbacks made
 * by recordAction write to one shared journal, so a test can compare the order of calls across
 * them as a single list. Most tests are tables of cases, each presenting a fresh card and
 * dismissing it before the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presentation/buttons/ButtonStyles.h"
#include "presentation/color/ColorFromHex.h"
#include "screens/dialogs/AlertView.h"
#include "screens/dialogs/AttentionView.h"
#include "screens/dialogs/ErrorView.h"
#include "screens/dialogs/HintView.h"
#include "screens/dialogs/IDFAView.h"
#include "screens/dialogs/LogCollectorView.h"
#include "screens/dialogs/TrackingTransparencyView.h"
#include "support/screens/RecordingAuthorizeService.h"
#include "support/screens/ScreenRouterFake.h"
#include "support/ui/FakeBundle.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using platform::Color;
using platform::ColorScheme;
using platform::HostingController;
using namespace platform::ui;

// Takes the light variant of a plain hex colour. Dark expectations are written as their own hex
// values, not derived through the scheme.
Color hex(const char* h) { return colorFromHex(h).light(); }

class DialogsTest : public UiFixture {
 protected:
  // The base fixture is set up first, before the fakes are registered in the container. The
  // journal is made before the router and the service, because both receive it in their
  // constructors.
  void SetUp() override {
    UiFixture::SetUp();
    journal_ = std::make_shared<std::vector<std::string>>();
    router_ = std::make_shared<ScreenRouterFake>(journal_);
    auth_ = std::make_shared<RecordingAuthorizeService>(journal_);
    bundle_ = std::make_shared<FakeBundle>();
    bundle_->strings = {{"yes_btn", "Yes"},          {"no_btn", "No"},
                        {"cancel", "Cancel"},         {"done", "Done"},
                        {"ads_accept", "Allow"},      {"ads_cancel", "Not now"},
                        {"tracking_header", "Track"}, {"tracking_text", "Why we ask"},
                        {"tracking_btn1", "Settings"}, {"tracking_btn2", "Close"},
                        {"logout", "Sign out"},       {"warning_one", "Guest progress may be lost"},
                        {"attention", "Attention"},   {"link", "Link an account"},
                        {"guest_descrition_1", "One"}, {"guest_descrition_2", "Two"},
                        {"guest_descrition_3", "Three"}};
    // Each factory captures the shared pointer and returns that same object, so what a test later
    // changes through router_, auth_ or bundle_ is what the screens see.
    container_->registerService<ZorvanRouterProtocol>([r = router_](Container&) { return r; });
    container_->registerService<ZorvanBundleProtocol>([b = bundle_](Container&) { return b; });
    container_->registerService<ZorvanAuthorizeServiceProtocol>([a = auth_](Container&) { return a; });
  }

  std::function<void()> recordAction(const std::string& name) {
    // Captures the journal and the name by value, so the callback does not depend on the fixture
    // pointer or on the caller's string.
    return [journal = journal_, name] { journal->push_back(name); };
  }

  std::shared_ptr<std::vector<std::string>> journal_;
  std::shared_ptr<ScreenRouterFake> router_;
  std::shared_ptr<RecordingAuthorizeService> auth_;
  std::shared_ptr<FakeBundle> bundle_;
};

// An empty action is accepted and is used by the tests that never tap the confirming button.
std::shared_ptr<View> alertView(std::function<void()> action) {
  auto model = std::make_shared<AlertViewModel>();
  model->headerLabel = "Delete?";
  model->textLabel = "It cannot be undone.";
  model->alertAction = std::move(action);
  return std::make_shared<AlertView>(model);
}

// Each button of each dialog: its label, its style, and what it asks for, in order. Every button
// that leaves a card closes it before anything else runs.
TEST_F(DialogsTest, EachButtonClosesItsCardFirstThenRunsItsFollowUp) {
  // The make function builds a new card for each case, so no state passes from one button's case
  // to another's.
  struct Case {
    const char* dialog;
    std::function<std::shared_ptr<View>()> make;
    const char* label;
    const char* style;  // "automatic": no style of the library
    std::vector<std::string> calls;
  };
  auto logCollector = [this] {
    auto model = std::make_shared<LogCollectorViewModel>();
    model->alertAction = recordAction("share");
    return std::make_shared<LogCollectorView>(model);
  };
  auto idfa = [this] {
    auto model = std::make_shared<IDFAViewModel>();
    // The two callbacks write different words, so the journal tells which of them a button ran.
    model->doneAction = recordAction("settings");
    model->cancelAction = recordAction("report");
    return std::make_shared<IDFAView>(model);
  };
  auto tracking = [this] {
    auto model = std::make_shared<TrackingTransparencyModel>();
    model->action = recordAction("settings");
    return std::make_shared<TrackingTransparencyView>(model);
  };
  // This model gets no callbacks: its follow-ups reach the journal through the fakes in the
  // container.
  auto attention = [] { return std::make_shared<AttentionView>(std::make_shared<AttentionViewModel>()); };
  // In the alert only "Yes" runs the action given to the model; "Cancel" goes back to the profile.
  // The buttons listed with a lone "dismiss" close the card and must trigger nothing more, even
  // where the model holds an action, as with "No" in log sharing.
  const std::vector<Case> cases = {
      {"alert", [this] { return alertView(recordAction("confirmed")); }, "Yes", "RedAlertButtonStyle",
       {"dismiss", "confirmed"}},
      {"alert", [this] { return alertView(recordAction("confirmed")); }, "Cancel", "GreenAlertButtonStyle",
       {"dismiss", "showProfileView"}},
      {"error", [] { return std::make_shared<ErrorView>("Failed", "Try later"); }, "Done", "ProfileOneButtonStyle",
       {"dismiss"}},
      {"log sharing", logCollector, "Yes", "DefaultButtonStyle", {"dismiss", "share"}},
      {"log sharing", logCollector, "No", "DefaultButtonStyle", {"dismiss"}},
      {"advertising consent", idfa, "Allow", "RedAlertButtonStyle", {"dismiss", "settings"}},
      {"advertising consent", idfa, "Not now", "GreenAlertButtonStyle", {"dismiss", "report"}},
      {"tracking transparency", tracking, "Settings", "ProfileOneButtonStyle", {"dismiss", "settings"}},
      {"tracking transparency", tracking, "Close", "ProfileOneButtonStyle", {"dismiss"}},
      {"guest attention", attention, "Link an account", "ProfileButtonStyle", {"dismiss", "startBinding true"}},
      {"guest attention", attention, "Cancel", "automatic", {"dismiss", "showProfileView"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " / " + c.label);
    // Cleared before the card is presented, so anything journalled by the presentation itself
    // would also break the comparison below.
    journal_->clear();
    auto screen = present(c.make());
    auto label = ui::find(*screen, c.label);
    ASSERT_TRUE(label);
    // The search finds the text node; the style name is kept on the button around it.
    auto button = label.button();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->as<ButtonContent>().styleName, c.style);
    EXPECT_TRUE(ui::tap(label));
    // Comparing the whole list catches a wrong order and an extra call as well as a missing one.
    EXPECT_EQ(*journal_, c.calls);
    screen->dismiss(false);
    drainMain();
  }
}

// The header, text and separator follow the colour scheme; the grey is the card's own.
TEST_F(DialogsTest, ColoursFollowTheColourScheme) {
  struct Case {
    const char* dialog;
    std::function<std::shared_ptr<View>()> make;
    const char* header;
    const char* text;
    const char* darkGrey;
    const char* lightGrey;
  };
  // The dark grey is 706863 for all four cards. In the light scheme the guest attention card uses
  // 9A93AC where the other three use 959398, so the grey cannot be one shared constant.
  const std::vector<Case> cases = {
      {"alert", [] { return alertView({}); }, "Delete?", "It cannot be undone.", "706863", "959398"},
      {"error", [] { return std::make_shared<ErrorView>("Failed", "Try later"); }, "Failed", "Try later", "706863",
       "959398"},
      {"tracking transparency", [] { return std::make_shared<TrackingTransparencyView>(
                                         std::make_shared<TrackingTransparencyModel>()); },
       "Track", "Why we ask", "706863", "959398"},
      {"guest attention", [] { return std::make_shared<AttentionView>(std::make_shared<AttentionViewModel>()); },
       "Attention", "Guest progress may be lost", "706863", "9A93AC"},
  };
  for (auto scheme : {ColorScheme::dark, ColorScheme::light}) {
    // Set before the card is made, so the card is rendered in this scheme from the start.
    setColorScheme(scheme);
    const bool dark = scheme == ColorScheme::dark;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.dialog) + (dark ? " dark" : " light"));
      auto screen = present(c.make());
      auto header = ui::find(*screen, c.header);
      ASSERT_TRUE(header);
      EXPECT_EQ(header.foregroundColor(), dark ? (Color{1, 1, 1, 1}) : (Color{0, 0, 0, 1}));
      EXPECT_TRUE(header.font().bold);
      EXPECT_EQ(header.font().size, 14);
      auto text = ui::find(*screen, c.text);
      ASSERT_TRUE(text);
      EXPECT_EQ(text.foregroundColor(), hex(dark ? c.darkGrey : c.lightGrey));
      EXPECT_EQ(text.font().size, 12);
      // The separator has no text to search by, so it is found by the name of its shape. The
      // scheme is passed along for the colour compared below.
      auto separator = ui::findFirst(
          screen->rootNode(),
          [](const Node& n) { return n.is<ShapeContent>() && n.as<ShapeContent>().shape.name == "CustomLineView"; },
          scheme);
      ASSERT_TRUE(separator);
      EXPECT_EQ(separator.foregroundColor(), hex(dark ? "222123" : "E4E1EA"));
      screen->dismiss(false);
      drainMain();
    }
  }
}

// The card's outermost modifiers: system background, continuous corners, shadow, maximum width,
// and an outer padding only where the card has one.
TEST_F(DialogsTest, CardsHaveTheirMaximumWidthAndOuterPadding) {
  struct Case {
    const char* dialog;
    std::function<std::shared_ptr<View>()> make;
    double maxWidth;
    std::optional<double> outerPadding;  // none: no padding outside the frame
  };
  // The guest hint is the narrow card, at 350 instead of 370. Only the alert and the tracking
  // transparency card carry an outer padding, of 20.
  const std::vector<Case> cases = {
      {"alert", [] { return alertView({}); }, 370, 20},
      {"error", [] { return std::make_shared<ErrorView>("a", "b"); }, 370, std::nullopt},
      {"log sharing", [] { return std::make_shared<LogCollectorView>(std::make_shared<LogCollectorViewModel>()); },
       370, std::nullopt},
      {"advertising consent", [] { return std::make_shared<IDFAView>(std::make_shared<IDFAViewModel>()); }, 370,
       std::nullopt},
      {"tracking transparency",
       [] { return std::make_shared<TrackingTransparencyView>(std::make_shared<TrackingTransparencyModel>()); }, 370,
       20},
      {"guest hint", [] { return std::make_shared<HintView>(std::make_shared<HintViewModel>()); }, 350,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    auto screen = present(c.make());
    const Node& root = screen->rootNode();
    // These point into the root node's own modifier list, so they may be used only until the
    // screen is dismissed.
    const FlexibleFrame* frame = nullptr;
    const ClipShape* clip = nullptr;
    const Shadow* shadow = nullptr;
    const Padding* outer = nullptr;
    // A later modifier of the same kind overwrites an earlier one, so each pointer ends at the
    // last match in the list.
    for (const auto& m : root.modifiers) {
      if (auto* f = std::get_if<FlexibleFrame>(&m)) frame = f;
      if (auto* s = std::get_if<ClipShape>(&m)) clip = s;
      if (auto* s = std::get_if<Shadow>(&m)) shadow = s;
      // Only a padding listed after the frame counts as outer. For the list padding, frame,
      // padding the last one is taken; for padding, frame the pointer stays null, which is what
      // the cards without outer padding must show.
      if (auto* p = std::get_if<Padding>(&m); p && frame) outer = p;
    }
    // Ends the test if one of the three is missing, since the lines below dereference them.
    ASSERT_TRUE(frame && clip && shadow);
    EXPECT_EQ(frame->maxWidth, c.maxWidth);
    EXPECT_EQ(frame->minWidth, 0);
    EXPECT_EQ(clip->shape.cornerWidth, 15);
    EXPECT_EQ(clip->shape.cornerStyle, CornerStyle::continuous);
    EXPECT_EQ(shadow->radius, 20);
    EXPECT_EQ(shadow->color, ViewColor::white(0, 0.33));
    if (c.outerPadding) {
      ASSERT_TRUE(outer);
      EXPECT_EQ(outer->length, c.outerPadding);
    } else {
      EXPECT_FALSE(outer);
    }
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(DialogsTest, GuestAttentionLeavesOutSignOutWhenTheGuestSessionTimedOut) {
  for (bool timedOut : {false, true}) {
    SCOPED_TRACE(timedOut ? "timed out" : "in time");
    // Set before the model is built, so the answer is the same whether the model asks for it at
    // once or later.
    auth_->guestSessionTimedOut = timedOut;
    journal_->clear();
    auto model = std::make_shared<AttentionViewModel>();
    EXPECT_EQ(model->logoutButtonHidden(), timedOut);
    // The model gives an empty label as well as the hidden flag, and the card must then not show
    // the button's text at all.
    EXPECT_EQ(model->logoutButtonLabel(), timedOut ? "" : "Sign out");
    auto screen = present(std::make_shared<AttentionView>(model));
    EXPECT_EQ(static_cast<bool>(ui::find(*screen, "Sign out")), !timedOut);
    // "Cancel" and the SDK line do not depend on the session, so they are expected in both passes.
    EXPECT_TRUE(ui::find(*screen, "Cancel"));
    // The version is a literal here and has to be changed together with the one the card prints.
    EXPECT_TRUE(ui::find(*screen, "SDK: 1.54.5"));
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(DialogsTest, GuestHintShowsThreeParagraphsAndClosesOnATap) {
  auto screen = present(std::make_shared<HintView>(std::make_shared<HintViewModel>()));
  auto one = ui::find(*screen, "One");
  ASSERT_TRUE(one);
  auto stack = one.ancestor<StackContent>();
  ASSERT_TRUE(stack);
  // The paragraphs share one stack, which sets the gap of 20 between them and aligns them to the
  // leading edge.
  EXPECT_EQ(stack->as<StackContent>().spacing, 20);
  EXPECT_EQ(stack->as<StackContent>().alignment.horizontal, HorizontalAlignment::leading);
  // Lists all texts on the screen, so it also proves that the hint has no button label or title
  // besides its paragraphs.
  EXPECT_EQ(ui::texts(*screen), (std::vector<std::string>{"One", "Two", "Three"}));
  // The tap goes to a paragraph, because the hint has no labelled button to close it with.
  EXPECT_TRUE(ui::tap(one));
  EXPECT_EQ(*journal_, std::vector<std::string>{"dismiss"});
}

TEST_F(DialogsTest, AMissingKeyShowsTheKeyItself) {
  // Empties the very bundle object that the container hands out, so it takes effect without
  // registering anything again.
  bundle_->strings.clear();
  auto screen = present(std::make_shared<TrackingTransparencyView>(std::make_shared<TrackingTransparencyModel>()));
  // An untranslated text stays visible as its key instead of leaving an empty label.
  for (const char* key : {"tracking_header", "tracking_text", "tracking_btn1", "tracking_btn2"}) {
    EXPECT_TRUE(ui::find(*screen, key)) << key;
  }
}

}  // namespace
}  // namespace zorvan::testing
