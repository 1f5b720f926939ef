/*
 * Presents the licence card on its own and checks its call order, colours, width and texts, then
 * opens it once more through the router. The delegate and the fixture write to one shared journal,
 * so the closing of the card and the delegate's calls can be compared as a single sequence. Tests
 * that present several cards in a loop dismiss each one and drain the main queue before the next
 * pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <zorvan/ZorvanScreen.h>

#include "screens/account/AccountScreenFixture.h"
#include "screens/account/ZorvanEULAView.h"

namespace zorvan::testing {
namespace {

using platform::Color;
using platform::ColorScheme;
using namespace platform::ui;

class NotingEulaDelegate final : public ZorvanEULADelegate {
 public:
  // Holds the fixture's own journal rather than a private list; without that, the order of
  // "dismiss" and the delegate's entries could not be checked.
  explicit NotingEulaDelegate(std::shared_ptr<std::vector<std::string>> journal) : journal_(std::move(journal)) {}
  void zorvanEULAAccept() override { journal_->push_back("zorvanEULAAccept"); }
  void zorvanEULARead() override { journal_->push_back("zorvanEULARead"); }

 private:
  std::shared_ptr<std::vector<std::string>> journal_;
};

class EulaScreenTest : public AccountScreenFixture {
 protected:
  void SetUp() override {
    AccountScreenFixture::SetUp();
    // The tests find labels and buttons by the values on the right, while input through the host
    // uses the keys on the left.
    bundle_->strings = {{"title_eula_win", "Agreement"},
                        {"message_eula_win", "Please read it."},
                        {"eula_button_view", "Read"},
                        {"eula_button_accept", "Accept"}};
  }

  // The first colour code is the message's grey in the dark scheme and the second its grey in the
  // light one, as the look test expects.
  std::shared_ptr<platform::HostingController> presentEula() {
    auto model = std::make_shared<ZorvanEULAViewModel>(std::make_shared<NotingEulaDelegate>(journal_));
    return present(std::make_shared<ZorvanEULAView>("959398", "706863", model));
  }
};

TEST_F(EulaScreenTest, ReadingKeepsTheCardAndAcceptingClosesItFirst) {
  auto screen = presentEula();
  EXPECT_EQ(ui::texts(*screen), (std::vector<std::string>{"Agreement", "Please read it.", "Read", "Accept"}));
  EXPECT_TRUE(ui::tap(*screen, "Read"));
  // A second tap succeeds only if the first one left the card in place.
  EXPECT_TRUE(ui::tap(*screen, "Read"));
  EXPECT_EQ(takeJournal(), (std::vector<std::string>{"zorvanEULARead", "zorvanEULARead"}));
  EXPECT_TRUE(ui::tap(*screen, "Accept"));
  // The two reads are gone from the journal because the previous take emptied it. The dismissal
  // has to come before the delegate hears of the acceptance.
  EXPECT_EQ(takeJournal(), (std::vector<std::string>{"dismiss", "zorvanEULAAccept"}));
}

TEST_F(EulaScreenTest, TheGameAcceptsOrReadsItThroughTheHostsInput) {
  // The returned controller is not kept: the taps below go through ZorvanScreen and name a button
  // by its string key, not by its label.
  presentEula();
  EXPECT_TRUE(ZorvanScreen::tap("eula_button_view"));
  EXPECT_EQ(takeJournal(), (std::vector<std::string>{"zorvanEULARead"}));
  EXPECT_TRUE(ZorvanScreen::tap("eula_button_accept"));
  EXPECT_EQ(takeJournal(), (std::vector<std::string>{"dismiss", "zorvanEULAAccept"}));
}

TEST_F(EulaScreenTest, TheLookFollowsTheColourScheme) {
  for (auto scheme : {ColorScheme::dark, ColorScheme::light}) {
    const bool dark = scheme == ColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    // The scheme is set before the card is presented, so each pass checks a card built under its
    // own scheme.
    setColorScheme(scheme);
    auto screen = presentEula();
    auto title = ui::find(*screen, "Agreement");
    EXPECT_EQ(title.foregroundColor(), dark ? (Color{1, 1, 1, 1}) : (Color{0, 0, 0, 1}));
    EXPECT_TRUE(title.font().bold);
    EXPECT_EQ(title.font().size, 14);
    EXPECT_EQ(title.modifier<LineLimit>()->lines, 2);
    EXPECT_EQ(title.modifier<MultilineTextAlignment>()->alignment, TextAlignment::center);
    // The licence screen's grey is the other way round from the other cards'.
    auto text = ui::find(*screen, "Please read it.");
    EXPECT_EQ(text.foregroundColor(), hex(dark ? "959398" : "706863"));
    EXPECT_EQ(text.font().size, 12);
    auto line = separator(*screen);
    ASSERT_TRUE(line);
    EXPECT_EQ(line.foregroundColor(), hex(dark ? "222123" : "E4E1EA"));
    for (const char* label : {"Read", "Accept"}) {
      auto ref = ui::find(*screen, label);
      EXPECT_EQ(ref.button()->as<ButtonContent>().styleName, "DefaultButtonStyle") << label;
      EXPECT_EQ(ref.foregroundColor(), hex("7676F8")) << label;
      EXPECT_EQ(ref.font().size, 14) << label;
    }
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(EulaScreenTest, TheCardIsAtMost300PointsWide) {
  struct Case {
    double windowWidth;
    double cardWidth;
  };
  // A 390 point window leaves the card at its limit of 300, with x = (390 - 300) / 2 = 45. A 280
  // point window is narrower than the limit, so the card fills it and x is 0.
  for (const auto& c : {Case{390, 300}, Case{280, 280}}) {
    SCOPED_TRACE(c.windowWidth);
    window_->setBounds({c.windowWidth, 700});
    auto screen = presentEula();
    // The predicate accepts any node, so this takes the first one the search reaches and measures
    // its frame.
    auto frame = ui::findFirst(screen->rootNode(), [](const Node&) { return true; }).frame();
    EXPECT_EQ(frame.width, c.cardWidth);
    EXPECT_EQ(frame.x, (c.windowWidth - c.cardWidth) / 2);
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(EulaScreenTest, TextsComeFromBothStringTablesAndAMissingKeyShowsItself) {
  const std::vector<std::string> keys = {"title_eula_win", "message_eula_win", "eula_button_view",
                                         "eula_button_accept"};
  for (const char* locale : {"en_US", "ru_RU"}) {
    SCOPED_TRACE(locale);
    useResourceBundle(locale);
    auto screen = presentEula();
    for (const auto& key : keys) {
      // A lookup that finds nothing gives back the key, so a result equal to the key means that
      // the table lacks the text.
      EXPECT_NE(realBundle_->string(key), key) << key;
      EXPECT_TRUE(ui::findByKey(*screen, key)) << key;
    }
    screen->dismiss(false);
    drainMain();
  }
  bundle_->strings.clear();
  // The loop above left a resource bundle in use; the emptied one has to be put back before the
  // card is presented. Its texts are then the four keys in display order.
  useBundle(bundle_);
  auto screen = presentEula();
  EXPECT_EQ(ui::texts(*screen), keys);
}

// The screen as the router opens it: accepting takes the card away and stores the consent;
// reading opens the agreement page and leaves the card.
class EulaThroughTheRouterTest : public RouterFixture {};

TEST_F(EulaThroughTheRouterTest, AcceptingClosesTheCardAndStoresTheConsent) {
  config_->values["ZorvanLicenseAgreementUrl"] = "https://docs.example.test/eula";
  // The test needs just the two button labels, so the title and the message get no text here.
  bundle_->strings = {{"eula_button_view", "Read"}, {"eula_button_accept", "Accept"}};
  router_->showEULAView();
  auto screen = topScreen();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(ui::tap(*screen, "Read"));
  drainMain();
  // Compares controllers, not contents: reading must leave the very same card on top, not a new
  // copy of it.
  EXPECT_EQ(topScreen(), screen);
  EXPECT_EQ(opener_->opened(), std::vector<std::string>{"https://docs.example.test/eula"});
  EXPECT_TRUE(ui::tap(*screen, "Accept"));
  drainMain();
  // With the card gone, the game's own controller is on top again.
  EXPECT_EQ(topController(), game_);
  EXPECT_EQ(storage_->values.at("submit_button"), true);
  EXPECT_EQ(events(), (std::vector<std::string>{"sdk_eula_show", "sdk_eula_read", "sdk_eula_accepted"}));
}

}  // namespace
}  // namespace zorvan::testing
