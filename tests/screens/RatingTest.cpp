/*
 * Tests the rating flow: the star window, the feedback form, the thank-you card and the look these
 * take from a downloaded skin. The fixture puts fakes for router, storage, config, bundle and
 * analytics in the container; router and analytics share one journal, so events and screen changes
 * can be compared in order. Tests tap or type, move the test time past the pause after a star,
 * then check the journal, the stored values and the opened addresses. The skinned fixture builds
 * on the same setup but loads a skin over loopback before the screens are made.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/config/ZorvanJsonDataLoader.h"
#include "core/logging/ZorvanLogger.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/graphics/HttpImageLoader.h"
#include "platform/graphics/Screen.h"
#include "presentation/color/ColorFromHex.h"
#include "screens/rating/FeedbackView.h"
#include "screens/rating/FinishView.h"
#include "screens/rating/MainRateView.h"
#include "support/FakeJsonConfig.h"
#include "support/LoopbackServices.h"
#include "support/screens/ScreenRouterFake.h"
#include "support/ui/FakeBundle.h"
#include "support/ui/UiFixture.h"
#include "presentation/RouterFixture.h"

namespace zorvan::testing {
namespace {

using platform::Color;
using platform::ColorScheme;
using platform::HostingController;
using namespace platform::ui;

// Takes the light variant of a plain hex colour, so dark expectations are written as their own hex
// values.
Color hex(const char* h) { return colorFromHex(h).light(); }

// Events as the screens send them, into the journal the router writes too.
class RecordingAnalytics final : public ZorvanAnalytics {
 public:
  explicit RecordingAnalytics(std::shared_ptr<std::vector<std::string>> journal) : journal_(std::move(journal)) {}
  void trackEvent(const std::string& name, const std::optional<Value>& values) override {
    // An event without values becomes just its name, such as "event rate-window-skip". With values
    // their JSON follows, as in event rate-window-send {"feedback":"abc"}.
    journal_->push_back("event " + name + (values ? " " + values->dump() : ""));
  }

 private:
  std::shared_ptr<std::vector<std::string>> journal_;
};

class RatingTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    journal_ = std::make_shared<std::vector<std::string>>();
    router_ = std::make_shared<ScreenRouterFake>(journal_);
    storage_ = std::make_shared<MemoryStorage>();
    config_ = std::make_shared<FakeJsonConfig>();
    // Made without a loader and with no skin loaded, so the screens show their plain look unless a
    // test replaces it.
    skin_ = std::make_shared<ZorvanSkinManager>();
    bundle_ = std::make_shared<FakeBundle>();
    // The %@ in two of the texts is the place for the game's name. The bare percent sign at the
    // end of "tell_us" is there to check that filling the name leaves other percent signs alone.
    bundle_->strings = {{"like_game", "Do you like %@?"}, {"rate_us", "Rate us"},
                        {"remind_later", "Later"},       {"tell_us", "What should %@ do better? 100%"},
                        {"your_feedback", "Your text"},  {"change", "Change"},
                        {"not_now_btn", "Not now"},      {"send_btn", "Send"},
                        {"thanx", "Thank you!"},         {"second_text", "We read every word."}};
    container_->registerService<ZorvanRouterProtocol>([r = router_](Container&) { return r; });
    container_->registerService<ZorvanBundleProtocol>([b = bundle_](Container&) { return b; });
    container_->registerService<ZorvanStorageDataProtocol>([s = storage_](Container&) { return s; });
    container_->registerService<ZorvanJsonConfigProtocol>([c = config_](Container&) { return c; });
    container_->registerService<ZorvanSkinManager>([s = skin_](Container&) { return s; });
    // Whatever number of analytics objects this factory makes, they all write to the one journal,
    // so the order against the router's calls is kept.
    container_->registerService<ZorvanAnalytics>(
        [j = journal_](Container&) { return std::make_shared<RecordingAnalytics>(j); });
  }

  // Returns the entries and empties the journal, so each check sees only what has happened since
  // the previous one.
  std::vector<std::string> takeJournal() {
    auto out = *journal_;
    journal_->clear();
    return out;
  }

  // Star pictures of the row, left to right, by file name.
  static std::vector<std::string> starNames(HostingController& screen) {
    std::vector<std::string> names;
    // rfind with position 0 tests for a prefix. Skinned stars such as "icStarExActive2dx" would
    // pass it too but come out as ".", because only the exact plain name counts as active; use
    // this helper on unskinned screens only.
    for (const auto& ref : ui::findAll(screen.rootNode(), [](const Node& n) {
           return n.is<ImageContent>() && n.as<ImageContent>().image.name().rfind("icStar", 0) == 0;
         })) {
      names.push_back(ref->as<ImageContent>().image.name() == "icStarActive@2x" ? "*" : ".");
    }
    return names;
  }

  std::shared_ptr<HostingController> presentRateWindow(std::int64_t stars) {
    auto screen = present(std::make_shared<MainRateView>(std::make_shared<MainRateViewModel>(), stars));
    drainMain();  // the stars arrive through the model's subject
    return topScreen();
  }

  std::shared_ptr<std::vector<std::string>> journal_;
  std::shared_ptr<ScreenRouterFake> router_;
  std::shared_ptr<MemoryStorage> storage_;
  std::shared_ptr<FakeJsonConfig> config_;
  std::shared_ptr<ZorvanSkinManager> skin_;
  std::shared_ptr<FakeBundle> bundle_;
};

TEST_F(RatingTest, TheRateWindowShowsTheCountItWasOpenedWith) {
  struct Case {
    std::int64_t stars;
    std::vector<std::string> row;
  };
  // Counts outside 0 to 5 are not clamped: 7 and -1 both show an empty row, not a full one for 7.
  const Case cases[] = {
      {0, {".", ".", ".", ".", "."}}, {2, {"*", "*", ".", ".", "."}}, {5, {"*", "*", "*", "*", "*"}},
      {7, {".", ".", ".", ".", "."}}, {-1, {".", ".", ".", ".", "."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stars);
    journal_->clear();
    // Emptied for each case, so that NOT_RATED must be written again by this opening and is not
    // left over from the last.
    storage_->values.clear();
    auto screen = presentRateWindow(c.stars);
    EXPECT_EQ(starNames(*screen), c.row);
    // The event carries the count as it was given, even if the row cannot show it: -1 is reported
    // as "rate-window-star--1".
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"event rate-window-open",
                                                       "event rate-window-star-" + std::to_string(c.stars)}));
    EXPECT_EQ(storage_->values["NOT_RATED"], true);
    // The config holds no game name here, so the placeholder is filled with the fallback "Not app
    // name".
    EXPECT_TRUE(ui::find(*screen, "Do you like Not app name?"));
    screen->dismiss(false);
    drainMain();
  }
}

// A star tap shows the stars at once; after the pause the card closes and the next screen opens.
TEST_F(RatingTest, AStarLeadsToTheFeedbackFormOrTheReviewPageAfterThePause) {
  // Starts from the defaults and changes only the store's host, so the addresses expected below do
  // not depend on the real one.
  setServiceAddresses([] {
    auto a = ServiceAddresses::defaults();
    a.appStore = "store.example";
    return a;
  }());
  struct Case {
    int star;
    std::optional<std::string> appStoreId;
    std::vector<std::string> afterPause;
    std::vector<std::string> opened;
  };
  // One and three stars lead to the feedback form with their count and need no store id. Four and
  // five open the review page, or just close the card when no id is configured. In the last case
  // the id is percent-encoded: the space becomes %20, & becomes %26 and = becomes %3D, so the id
  // stays one path segment and adds no query parameter.
  const Case cases[] = {
      {1, "123", {"dismiss", "showFeedbackView 1"}, {}},
      {3, std::nullopt, {"dismiss", "showFeedbackView 3"}, {}},
      {4, "123", {"dismiss"}, {"https://store.example/app/id123?action=write-review"}},
      {5, std::nullopt, {"dismiss"}, {}},
      {5, "12 3&x=1", {"dismiss"}, {"https://store.example/app/id12%203%26x%3D1?action=write-review"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.star);
    config_->values.clear();
    if (c.appStoreId) config_->values["ZorvanAppstoreId"] = *c.appStoreId;
    storage_->values.clear();
    // The opener keeps its list through the loop, so only the entries after this count belong to
    // the current case.
    const auto openedBefore = opener_->opened().size();
    auto screen = presentRateWindow(0);
    // Drops the events sent by opening the window, which have their own test.
    journal_->clear();
    const auto star = std::to_string(c.star);
    auto buttons = ui::findAll(screen->rootNode(), [](const Node& n) {
      return n.is<ImageContent>() && n.as<ImageContent>().image.name().rfind("icStar", 0) == 0;
    });
    ASSERT_EQ(buttons.size(), 5u);
    // Stars are numbered from 1 and the found pictures from 0, hence the subtraction.
    EXPECT_TRUE(ui::tap(buttons[static_cast<std::size_t>(c.star - 1)]));
    EXPECT_TRUE(ui::tap(buttons[static_cast<std::size_t>(c.star - 1)])) << "a second quick tap is taken and ignored";
    // Two taps give one event, and no screen change is journalled yet.
    EXPECT_EQ(takeJournal(), std::vector<std::string>{"event rate-window-star-" + star});
    // The two steps bracket the pause: nothing may happen up to 0.79 seconds, and everything must
    // have happened by 0.81.
    advance(platform::seconds(0.79));
    EXPECT_TRUE(journal_->empty());
    advance(platform::seconds(0.02));
    EXPECT_EQ(takeJournal(), c.afterPause);
    const auto opened = opener_->opened();
    EXPECT_EQ(std::vector<std::string>(opened.begin() + static_cast<long>(openedBefore), opened.end()), c.opened);
    // Four or five stars store the "not now" flag as false and the time, even if no store page
    // could be opened for lack of an id.
    if (c.star >= 4) {
      EXPECT_EQ(storage_->values["BUTTON_CLICKED_NOT_NOW"], false);
      EXPECT_DOUBLE_EQ(storage_->values["CURRENT_TIME"].get<double>(), clock_->secondsSince1970());
    } else {
      // Asks with count because reading through the brackets would add the missing key.
      EXPECT_FALSE(storage_->values.count("BUTTON_CLICKED_NOT_NOW"));
    }
    screen->dismiss(false);
    drainMain();
  }
  // The addresses were set outside the fixture, so they are reset here for the tests that follow.
  setServiceAddresses(std::nullopt);
}

TEST_F(RatingTest, RemindLaterClosesAtOnceAndRemembersWhen) {
  auto screen = presentRateWindow(0);
  journal_->clear();
  EXPECT_TRUE(ui::tap(*screen, "Later"));
  // The card closes first and the event follows, the reverse of the feedback form's buttons, which
  // send their events before closing.
  EXPECT_EQ(takeJournal(), (std::vector<std::string>{"dismiss", "event rate-window-later"}));
  EXPECT_EQ(storage_->values["BUTTON_CLICKED_NOT_NOW"], true);
  EXPECT_DOUBLE_EQ(storage_->values["CURRENT_TIME"].get<double>(), clock_->secondsSince1970());
}

// Whatever closes the card during the pause (its own "Later", or a dismissal from elsewhere), the
// star's next screen no longer opens.
TEST_F(RatingTest, LeavingTheCardDuringThePauseCancelsTheStarsNextStep) {
  // With an id configured, five stars would open the review page if the pause were not cancelled;
  // without it the check on opened addresses could not fail.
  config_->values["ZorvanAppstoreId"] = "123";
  struct Case {
    const char* name;
    int star;
    bool byLater;  // else the card is dismissed without a tap
    std::vector<std::string> journal;
  };
  // Two stars and one star would lead to the feedback form, five to the review page, so both kinds
  // of next step are covered. The dismissed case expects an empty journal because the controller
  // is dismissed directly and not through the router.
  const Case cases[] = {
      {"later after two stars", 2, true, {"dismiss", "event rate-window-later"}},
      {"later after five stars", 5, true, {"dismiss", "event rate-window-later"}},
      {"dismissed after one star", 1, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto openedBefore = opener_->opened().size();
    auto screen = presentRateWindow(0);
    auto stars = ui::findAll(screen->rootNode(), [](const Node& n) {
      return n.is<ImageContent>() && n.as<ImageContent>().image.name().rfind("icStar", 0) == 0;
    });
    ASSERT_EQ(stars.size(), 5u);
    EXPECT_TRUE(ui::tap(stars[static_cast<std::size_t>(c.star - 1)]));
    // Half of the pause of about 0.8 seconds, so the next step is still waiting when the card goes
    // away.
    advance(platform::seconds(0.4));
    // Removes the star's own event, leaving only what leaving the card causes.
    journal_->clear();
    if (c.byLater) {
      EXPECT_TRUE(ui::tap(*screen, "Later"));
    } else {
      screen->dismiss(false);
    }
    // Brings the time since the tap to 1.4 seconds, well past the moment when the next step would
    // have run.
    advance(platform::seconds(1.0));
    EXPECT_EQ(takeJournal(), c.journal);
    EXPECT_EQ(opener_->opened().size(), openedBefore);
    if (c.byLater) {
      EXPECT_EQ(storage_->values["BUTTON_CLICKED_NOT_NOW"], true);
    }
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(RatingTest, RateWindowColoursFollowTheSchemeWithoutASkin) {
  for (auto scheme : {ColorScheme::dark, ColorScheme::light}) {
    const bool dark = scheme == ColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    setColorScheme(scheme);
    auto screen = presentRateWindow(0);
    EXPECT_EQ(ui::find(*screen, "Do you like Not app name?").foregroundColor(),
              dark ? (Color{1, 1, 1, 1}) : (Color{0, 0, 0, 1}));
    // The "Rate us" text and the "Later" button share one grey in each scheme; only the question
    // is in full black or white.
    EXPECT_EQ(ui::find(*screen, "Rate us").foregroundColor(), hex(dark ? "706863" : "959398"));
    EXPECT_EQ(ui::find(*screen, "Later").foregroundColor(), hex(dark ? "706863" : "959398"));
    screen->dismiss(false);
    drainMain();
  }
}

// Adds a way to present the feedback form to the rating fixture, so the rate window's fakes and
// helpers serve the form's tests too.
class FeedbackTest : public RatingTest {
 protected:
  std::shared_ptr<HostingController> presentForm(std::int64_t stars) {
    present(std::make_shared<FeedbackView>(stars, std::make_shared<FeedbackViewModel>()));
    // Lets work queued by the presentation finish before the form is searched.
    drainMain();
    return topScreen();
  }
};

TEST_F(FeedbackTest, TheFormNamesTheGameAndShowsTheChosenStars) {
  // Set before the form is made, so the name is there when the form builds its question.
  config_->values["ZorvanGameAppName"] = "Sky Race";
  auto screen = presentForm(2);
  EXPECT_EQ(starNames(*screen), (std::vector<std::string>{"*", "*", ".", ".", "."}));
  EXPECT_TRUE(ui::find(*screen, "What should Sky Race do better? 100%")) << "only the first placeholder is filled";
  // The form puts a space before the bundle's text, so the search must include it.
  EXPECT_TRUE(ui::find(*screen, " Your text"));
  EXPECT_EQ(storage_->values["NOT_RATED"], true);
  EXPECT_TRUE(journal_->empty()) << "no event before the player acts";
}

TEST_F(FeedbackTest, EachWayOutClosesTheFormThenOpensTheNextScreen) {
  struct Case {
    const char* name;
    std::string typed;
    const char* button;
    std::vector<std::string> calls;
  };
  // "Send" reports the star count first, then the text only if it is not empty; a single space
  // counts as text and is sent. "Not now" sends a skip event and leaves the typed text out, while
  // "Change" sends no event at all. Both go back to the rate window with the two stars kept.
  const Case cases[] = {
      {"send empty", "", "Send", {"event rate-window-send-2", "dismiss", "showFinishView"}},
      {"send abc",
       "abc",
       "Send",
       {"event rate-window-send-2", R"(event rate-window-send {"feedback":"abc"})", "dismiss", "showFinishView"}},
      {"send a space",
       " ",
       "Send",
       {"event rate-window-send-2", R"(event rate-window-send {"feedback":" "})", "dismiss", "showFinishView"}},
      {"not now", "abc", "Not now", {"event rate-window-skip", "dismiss", "showMainRateView 2"}},
      {"change", "", "Change", {"dismiss", "showMainRateView 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storage_->values.clear();
    auto screen = presentForm(2);
    journal_->clear();
    // The first case leaves the box untouched, which differs from typing an empty text: no edit is
    // ever reported to the model.
    if (!c.typed.empty()) {
      ASSERT_TRUE(ui::typeText(*screen, c.typed));
    }
    // Lets whatever the typing queued finish before the button is tapped.
    drainMain();
    EXPECT_TRUE(ui::tap(*screen, c.button));
    EXPECT_EQ(takeJournal(), c.calls);
    // Sending must store the time and the sent flag whether or not a text was typed, so this runs
    // for all three "Send" cases.
    if (std::string(c.button) == "Send") {
      EXPECT_EQ(storage_->values["BUTTON_CLICKED_SENT"], true);
      EXPECT_EQ(storage_->values["NOT_RATED"], true);
      EXPECT_DOUBLE_EQ(storage_->values["CURRENT_TIME"].get<double>(), clock_->secondsSince1970());
    }
    if (std::string(c.button) == "Not now") {
      EXPECT_EQ(storage_->values["BUTTON_CLICKED_NOT_NOW"], true);
    }
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(FeedbackTest, ThePlaceholderHidesWhileTheBoxHoldsText) {
  auto screen = presentForm(1);
  EXPECT_TRUE(ui::find(*screen, " Your text"));
  ASSERT_TRUE(ui::typeText(*screen, "a"));
  drainMain();
  // The screen is fetched again, so the search runs on what is on top after the edit was handled.
  screen = topScreen();
  EXPECT_FALSE(ui::find(*screen, " Your text"));
}

TEST_F(FeedbackTest, UnskinnedColoursFollowTheScheme) {
  for (auto scheme : {ColorScheme::dark, ColorScheme::light}) {
    const bool dark = scheme == ColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    setColorScheme(scheme);
    auto screen = presentForm(1);
    // The question is grey in the dark scheme but black in the light one, unlike the placeholder,
    // which is grey in both. The "Change" button keeps one green in both.
    EXPECT_EQ(ui::find(*screen, "What should Not app name do better? 100%").foregroundColor(),
              dark ? hex("706863") : (Color{0, 0, 0, 1}));
    EXPECT_EQ(ui::find(*screen, " Your text").foregroundColor(), hex(dark ? "706863" : "959398"));
    EXPECT_EQ(ui::find(*screen, "Change").foregroundColor(), hex("21C859"));
    EXPECT_EQ(ui::find(*screen, "Not now").button()->as<ButtonContent>().styleName, "RateBlueButtonStyle");
    EXPECT_EQ(ui::find(*screen, "Send").button()->as<ButtonContent>().styleName, "RateGerenButtonStyle");
    screen->dismiss(false);
    drainMain();
  }
}

// A skin colour that is missing or malformed takes the unskinned look's colour, never an
// invisible one.
TEST_F(FeedbackTest, MissingOrMalformedSkinColoursFallBackToVisibleOnes) {
  // Turns skin use on although no skin was loaded, so every colour the model asks the skin for is
  // missing.
  skin_->setSkinNameIsEnable(true);
  auto model = std::make_shared<FeedbackViewModel>();
  model->quantityStars = 1;
  // Called by hand because no view is presented here to do it.
  model->onAppear();
  EXPECT_EQ(model->changeButtonColor()->light(), hex("21C859"));
  EXPECT_EQ(model->sentButtonColor()->light(), (Color{1, 1, 1, 1}));
  EXPECT_EQ(model->dialogTextColor()->light(), hex("21130d"));
  // For these three only visibility matters, so the test asks for a nearly full opacity and leaves
  // the exact colour open.
  EXPECT_GT(model->dialogTextBorderColor()->light().opacity, 0.9);
  EXPECT_GT(model->dialogTextBackgroundColor()->light().opacity, 0.9);
  EXPECT_GT(model->textLabelColor()->light().opacity, 0.9);
}

TEST_F(RatingTest, TheThankYouCardShowsItsTextsAndOkOnlyCloses) {
  for (auto scheme : {ColorScheme::dark, ColorScheme::light}) {
    const bool dark = scheme == ColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    setColorScheme(scheme);
    // Emptied before the card opens, so the check at the end proves that neither showing nor
    // closing it stores anything.
    storage_->values.clear();
    present(std::make_shared<FinishView>(std::make_shared<FinishViewModel>()));
    drainMain();
    auto screen = topScreen();
    EXPECT_EQ(ui::find(*screen, "Thank you!").foregroundColor(), dark ? (Color{1, 1, 1, 1}) : (Color{0, 0, 0, 1}));
    EXPECT_EQ(ui::find(*screen, "We read every word.").foregroundColor(), hex(dark ? "706863" : "959398"));
    auto ok = ui::find(*screen, "Ok");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok.button()->as<ButtonContent>().styleName, "MainButtonStyle");
    journal_->clear();
    EXPECT_TRUE(ui::tap(ok));
    // Exactly one entry: no event is sent and no further screen is opened.
    EXPECT_EQ(takeJournal(), std::vector<std::string>{"dismiss"});
    EXPECT_TRUE(storage_->values.empty());
    screen->dismiss(false);
    drainMain();
  }
}

// The rating cards wearing the skin that the publisher's skin service serves, downloaded over
// loopback as the game would.
class SkinnedRatingTest : public FeedbackTest {
 protected:
  // The plain setup runs first because the loader needs the bundle made there. A failed assertion
  // here keeps the test body from running without a skin.
  void SetUp() override {
    FeedbackTest::SetUp();
    ASSERT_TRUE(loopback_.start());
    // Scale and image loader are both set before the skin is requested, so its pictures are
    // fetched through the loopback client; the picture names expected below end in 2dx.
    platform::Screen::main().setScale(2.0);
    platform::setImageLoader(std::make_shared<platform::HttpImageLoader>(loopback_.client));
    auto skin = std::make_shared<ZorvanSkinManager>(std::make_shared<ZorvanJsonDataLoader>(loopback_.connection, bundle_),
                                                    std::make_shared<ZorvanLogger>());
    // Registered over the plain manager from the base setup, so that screens made later ask the
    // downloaded skin.
    container_->registerService<ZorvanSkinManager>([skin](Container&) { return skin; });
    bool loaded = false;
    // The callback marks the load as done even when it reports an error; a failed load is then
    // caught by the wait for pictures below.
    skin->loadFullSkin("winter", [&](const std::optional<Error>&) { loaded = true; });
    ASSERT_TRUE(runUntil([&] { return loaded; }));
    // The pictures may arrive after the skin itself, so this waits until each one is present. The
    // final check keeps an empty list from passing as complete.
    ASSERT_TRUE(runUntil([&] {
      for (const auto& [name, view] : skin->images()) {
        if (!view->image()) return false;
      }
      return !skin->images().empty();
    }));
    skin_ = skin;
  }
  void TearDown() override {
    // Undoes the settings made outside the fixture, so later tests get no loader tied to the
    // stopped services and the scale is back at 1. The base teardown comes last.
    platform::setImageLoader(nullptr);
    loopback_.stop();
    platform::Screen::main().setScale(1.0);
    FeedbackTest::TearDown();
  }

  // The names of the pictures drawn on a screen: the skin's are named after their download.
  static std::multiset<std::string> pictures(HostingController& screen) {
    // A multiset keeps repeated names, so the number of active and normal stars can be checked.
    std::multiset<std::string> names;
    for (const auto& ref : ui::findAll(screen.rootNode(), [](const Node& n) { return n.is<ImageContent>(); })) {
      names.insert(ref->as<ImageContent>().image.name());
    }
    return names;
  }

  LoopbackServices loopback_;
};

TEST_F(SkinnedRatingTest, TheRateWindowAndTheFeedbackFormWearTheDownloadedSkin) {
  auto rate = presentRateWindow(3);
  // Three stars give three active pictures and two normal ones, plus one background; the full
  // comparison also shows that no plain star is mixed in.
  EXPECT_EQ(pictures(*rate), (std::multiset<std::string>{"bg2dx", "icStarExActive2dx", "icStarExActive2dx",
                                                         "icStarExActive2dx", "icStarExNormal2dx",
                                                         "icStarExNormal2dx"}));
  rate->dismiss(false);
  drainMain();

  auto model = std::make_shared<FeedbackViewModel>();
  present(std::make_shared<FeedbackView>(2, model));
  drainMain();
  auto form = topScreen();
  // These come from the skin: without one, the "Change" button would be 21C859, as the unskinned
  // test expects.
  EXPECT_EQ(model->changeButtonColor()->light(), hex("7676F8"));
  EXPECT_EQ(model->textLabelColor()->light(), hex("5b5551"));
  EXPECT_EQ(model->dialogTextBorderColor()->light(), hex("959398"));
  auto drawn = pictures(*form);
  // Each of the two buttons is drawn from a left, a centre and a right piece. Only these names are
  // counted, so the other pictures on the form need not be listed.
  for (const char* part : {"bg2dx", "button1BoxLeft2dx", "button1BoxCenter2dx", "button1BoxRight2dx",
                           "button2BoxLeft2dx", "button2BoxCenter2dx", "button2BoxRight2dx"}) {
    EXPECT_EQ(drawn.count(part), 1u) << part;
  }
}

}  // namespace
}  // namespace zorvan::testing
