#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "core/config/ZorvanConfig.h"
#include "emulator/Emulator.h"
#include "platform/device/FakeDeviceFacts.h"
#include "support/TestApplication.h"
#include "support/LoopbackServices.h"
#include "screens/account/AccountScreenFixture.h"
#include "screens/account/Profile.h"
#include "screens/account/ProfileView.h"

namespace zorvan::testing {
namespace {

using platform::Color;
using platform::ColorScheme;
using namespace platform::ui;

class NotingProfileDelegate final : public ZorvanProfileDelegate {
 public:
  // Shares the fixture's journal, so a licence tap shows up in the same sequence as the calls to
  // the services.
  explicit NotingProfileDelegate(std::shared_ptr<std::vector<std::string>> journal) : journal_(std::move(journal)) {}
  void zorvanRead() override { journal_->push_back("zorvanRead"); }

 private:
  std::shared_ptr<std::vector<std::string>> journal_;
};

// The two identifiers are neighbours of the same type, so a swap would compile: the game's comes
// first, then the portal's.
ZorvanAccountData account(bool guest, std::int64_t userGameId, std::int64_t portalId, std::string name) {
  ZorvanAccountData data;
  data.setIsGuest(guest);
  data.setUserGameId(userGameId);
  data.setPortalId(portalId);
  data.setDisplayName(std::move(name));
  return data;
}

// The empty name is not shown as such: the greeting for this account uses the "guest" string and
// reads "Guest!".
const ZorvanAccountData kGuest = account(true, 42, 0, "");
const ZorvanAccountData kAnn = account(false, 9001, 7, "Ann");

class ProfileScreenTest : public AccountScreenFixture {
 protected:
  void SetUp() override {
    AccountScreenFixture::SetUp();
    facts_ = std::make_shared<platform::FakeDeviceFacts>();
    // The device facts are set through a free function and not held by the fixture alone, so
    // TearDown has to take them back.
    platform::setDeviceFacts(facts_);
    // The key for sharing logs begins with the Cyrillic letter U+0441, not the Latin c it
    // resembles. Typed with a Latin c it would be a different key and the text would not be found.
    bundle_->strings = {{"welcome", "Hello,"},
                        {"player_profile", "Profile"},
                        {"license", "Licence"},
                        {"\u0441ollect_logs", "Share logs"},
                        {"delete_account", "Delete"},
                        {"link", "Link"},
                        {"save_game_progress_guest_text", "Guests may lose progress."},
                        {"enter_to_another_account", "Another account"},
                        {"logout", "Sign out"},
                        {"support", "Support"},
                        {"guest", "Guest"},
                        {"title_really_delete_account", "Sure?"},
                        {"really_delete_account", "No way back."}};
    storage_->token = ZorvanToken(std::string("access"), 100, 3600);
    auth_->token = storage_->token;
  }

  void TearDown() override {
    // Clears the facts before the base fixture is taken down, so that the next test does not
    // inherit this one's device.
    platform::setDeviceFacts(nullptr);
    AccountScreenFixture::TearDown();
  }

  // The profile as the router shows it, after its first values have arrived.
  std::shared_ptr<platform::HostingController> presentProfile() {
    auto screen = present(std::make_shared<ProfileView>(std::make_shared<NotingProfileDelegate>(journal_)));
    drainMain();
    // Entries written while the card opens are dropped, so a test's first journal holds just what
    // its own taps caused.
    journal_->clear();
    return screen;
  }

  static bool shows(platform::HostingController& screen, const std::string& text) {
    return static_cast<bool>(ui::find(screen, text));
  }

  // The value shown beside a caption of the identifier rows.
  static std::string valueBeside(platform::HostingController& screen, const std::string& caption) {
    auto ref = ui::find(screen, caption);
    // A caption that is not on screen means a hidden row, which the cases spell "(none)".
    if (!ref) return "(none)";
    // Takes the nearest stack around the caption as its row and collects the texts in it. With
    // exactly two texts, the second is the value: the row of "Game ID:" and "9001" gives "9001".
    // Any other count gives "(odd row)", which fails the comparison with a readable message.
    auto row = ref.ancestor<StackContent>();
    auto all = ui::findAll(row.node(), [](const Node& n) { return n.is<TextContent>(); });
    return all.size() == 2 ? all[1].text() : "(odd row)";
  }

  std::shared_ptr<platform::FakeDeviceFacts> facts_;
};

TEST_F(ProfileScreenTest, GuestsAndLinkedPlayersSeeTheirOwnParts) {
  struct Case {
    const char* name;
    std::optional<ZorvanAccountData> account;
    const char* greeting;
    const char* gameId;
    const char* portalId;  // "(none)": the row is hidden
    bool guestParts;
  };
  // Without an account the portal row stays and shows "0", whereas the guest, whose portal id is
  // also 0, has no such row: a zero alone does not hide it. The guest parts are likewise absent
  // without an account.
  const std::vector<Case> cases = {
      {"guest", kGuest, "Guest!", "42", "(none)", true},
      {"linked", kAnn, "Ann!", "9001", "7", false},
      {"no account", std::nullopt, "-", "0", "0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auth_->account = c.account;
    auto screen = presentProfile();
    EXPECT_EQ(valueBeside(*screen, "Hello,"), c.greeting);
    EXPECT_EQ(valueBeside(*screen, "Game ID:"), c.gameId);
    EXPECT_EQ(valueBeside(*screen, "Tarvo ID:"), c.portalId);
    EXPECT_EQ(shows(*screen, "Guests may lose progress."), c.guestParts);
    EXPECT_EQ(shows(*screen, "Link"), c.guestParts);
    EXPECT_EQ(shows(*screen, "Another account"), c.guestParts);
    // These parts do not depend on the account and must be there in all three cases.
    for (const char* always : {"Profile", "SDK: 1.54.5", "Licence", "Share logs", "Delete", "Support", "Sign out"}) {
      EXPECT_TRUE(shows(*screen, always)) << always;
    }
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(ProfileScreenTest, TheSwitchesHideTheDeleteAndShareButtons) {
  struct Case {
    std::optional<bool> deleteEnabled;
    std::optional<bool> logsEnabled;
  };
  // An empty optional stands for a setting that is absent from the configuration, which is a
  // different case from false.
  for (const auto& c : {Case{std::nullopt, std::nullopt}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.deleteEnabled.value_or(-1) << " " << c.logsEnabled.value_or(-1));
    // Starts from an empty object, so a switch set in the previous pass cannot linger and pass for
    // an absent one.
    config_->values = Value::object();
    if (c.deleteEnabled) config_->values["ZorvanDeleteAccountEnabled"] = *c.deleteEnabled;
    if (c.logsEnabled) config_->values["ZorvanLogCollectorEnabled"] = *c.logsEnabled;
    auto screen = presentProfile();
    // An absent switch counts as on. For the case {false, true} the delete button is hidden and
    // the share button is shown.
    EXPECT_EQ(shows(*screen, "Delete"), c.deleteEnabled.value_or(true));
    EXPECT_EQ(shows(*screen, "Share logs"), c.logsEnabled.value_or(true));
    screen->dismiss(false);
    drainMain();
  }
}

// Every button's calls in order, for a guest and for a linked player. Reading the licence and
// sharing the logs leave the card; every other button closes it first.
TEST_F(ProfileScreenTest, EachButtonCallsItsServicesInOrder) {
  struct Case {
    const char* account;
    const char* button;
    std::vector<std::string> calls;
    std::vector<std::string> afterConfirmation;  // empty: no confirmation
  };
  // The same button can take two ways. Delete asks a guest for confirmation in an alert but sends
  // a linked player to the deleting screen; Sign out shows a guest the attention view but logs a
  // linked player out at once, after the event. The flag after "startBinding" tells Link from
  // Another account.
  const std::vector<Case> cases = {
      {"guest", "Link", {"dismiss", "startBinding true"}, {}},
      {"guest", "Another account", {"dismiss", "startBinding false"}, {}},
      {"guest", "Licence", {"zorvanRead"}, {}},
      {"guest", "Share logs", {"sendLogs"}, {}},
      {"guest", "Delete", {"dismiss", "showAlertView Sure? No way back."},
       {"dismiss", "event sdk_delete_account", "deleteAccount"}},
      {"guest", "Sign out", {"dismiss", "showAttentionView"}, {}},
      {"linked", "Licence", {"zorvanRead"}, {}},
      {"linked", "Share logs", {"sendLogs"}, {}},
      {"linked", "Delete", {"dismiss", "showDeletingAccountView"}, {}},
      {"linked", "Sign out", {"dismiss", "event sdk_account_logout", "logout"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.account) + " / " + c.button);
    auth_->account = std::string(c.account) == "guest" ? kGuest : kAnn;
    auto screen = presentProfile();
    // The label is looked up before the tap, so that a missing button stops the test with its own
    // failure.
    auto label = ui::find(*screen, c.button);
    ASSERT_TRUE(label);
    EXPECT_TRUE(ui::tap(label));
    EXPECT_EQ(takeJournal(), c.calls);
    if (!c.afterConfirmation.empty()) {
      ASSERT_TRUE(router_->lastAction);
      router_->lastAction();
      EXPECT_EQ(takeJournal(), c.afterConfirmation);
    }
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(ProfileScreenTest, ClosingReportsACancelledSignInEveryTime) {
  auth_->account = kAnn;
  // The second pass presents a new card, which shows that the report is not limited to the first
  // closing.
  for (int i = 0; i < 2; ++i) {
    auto screen = presentProfile();
    // The close control is an image without a caption to search for, so the fixture's helper finds
    // it.
    auto close = closeImage(*screen);
    ASSERT_TRUE(close);
    EXPECT_TRUE(ui::tap(close));
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"dismiss", "event sdk_profile_close", "authCanceled"}));
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(ProfileScreenTest, SupportUploadsTheLogAndOpensThePageWithAOneTimeToken) {
  auth_->account = kAnn;
  // The model, the token and the project id below hold characters that must be changed for an
  // address: a space becomes an underscore, as in "iPad_Air" and "one_time", and the slash in
  // "p/1" becomes "%2F".
  facts_->setModel("iPad Air");
  // This address already has a query, so the card's own parameters must follow with "&" and not
  // open a second "?".
  config_->values["ZorvanWebSupportUrl"] = "https://help.example.test/support?lang=en";
  config_->values["ZorvanAnalyticsProjectId"] = "p/1";
  auto screen = presentProfile();
  ASSERT_TRUE(ui::tap(*screen, "Support"));
  // The overlay comes first, then the event, the upload and the token request. Neither the closing
  // of the card nor the page is due yet, as both wait for the token.
  EXPECT_EQ(takeJournal(),
            (std::vector<std::string>{"showLoadingView", "event sdk_support_open",
                                      "upload " + container_->resolve<ZorvanApiAuth>()->url() +
                                          "mobile_log access /documents/zorvan_log.log",
                                      "getFlashToken"}));
  ASSERT_TRUE(auth_->flashTokenResult);
  // Delivers the token by hand: the first argument is the value, the second the error. The card
  // closes before the overlay goes.
  auth_->flashTokenResult(std::string("one time"), std::nullopt);
  EXPECT_EQ(takeJournal(), (std::vector<std::string>{"dismiss", "dismissLoading"}));
  const std::string system = platform::deviceFacts()->systemName();
  // After the existing "lang" the added parameters stand in alphabetical order, and the trailing
  // "&" is part of the expected address. The system name is read from the device facts instead of
  // being written out.
  EXPECT_EQ(opener_->opened(),
            std::vector<std::string>{"https://help.example.test/support?lang=en&device_model=iPad_Air"
                                     "&mobile_flash=one_time&os_name=" + system +
                                     "&os_version=17.4&project_id=p%2F1&sdk_version=1.54.5&"});
  // The upload's outcome is only logged.
  ASSERT_TRUE(connection_->uploadResult);
  // No error means success. The same callback is then run again with an error to reach the failure
  // message.
  connection_->uploadResult(std::nullopt);
  EXPECT_TRUE(log_->contains("upload logs success"));
  connection_->uploadResult(Error::make(-1, "refused"));
  EXPECT_TRUE(log_->contains("upload logs failure"));
}

TEST_F(ProfileScreenTest, SupportWithoutAPageATokenOrAValidAddress) {
  auth_->account = kAnn;
  {
    SCOPED_TRACE("no support page: only the overlay goes, the card stays");
    auto screen = presentProfile();
    ASSERT_TRUE(ui::tap(*screen, "Support"));
    auto calls = takeJournal();
    EXPECT_EQ(calls.back(), "dismissLoading");
    // The count compares whole entries, so "dismissLoading" does not count as "dismiss".
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "dismiss"), 0);
    EXPECT_TRUE(opener_->opened().empty());
    screen->dismiss(false);
    drainMain();
  }
  {
    SCOPED_TRACE("no session: nothing uploaded, an empty one-time token");
    storage_->token.reset();
    config_->values["ZorvanWebSupportUrl"] = "https://help.example.test/s";
    auto screen = presentProfile();
    ASSERT_TRUE(ui::tap(*screen, "Support"));
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"showLoadingView", "event sdk_support_open", "getFlashToken"}));
    // A failed token request does not stop the page from opening.
    auth_->flashTokenResult(std::nullopt, Error::make(12, "no token"));
    ASSERT_EQ(opener_->opened().size(), 1u);
    // The "&" right after "=" is what proves the value empty; a search for the name alone would
    // match a filled one too.
    EXPECT_NE(opener_->opened()[0].find("&mobile_flash=&"), std::string::npos) << opener_->opened()[0];
    screen->dismiss(false);
    drainMain();
  }
  {
    SCOPED_TRACE("an address that is no URL: the card closes and the error is logged");
    config_->values["ZorvanWebSupportUrl"] = "not a url";
    auto screen = presentProfile();
    ASSERT_TRUE(ui::tap(*screen, "Support"));
    // The calls up to the token request are covered above, so they are dropped and just the
    // closing is compared.
    journal_->clear();
    auth_->flashTokenResult(std::string("t"), std::nullopt);
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"dismiss", "dismissLoading"}));
    // The opener keeps its list across the blocks, so the single entry is the one from the block
    // before, and this address added none.
    EXPECT_EQ(opener_->opened().size(), 1u);
    EXPECT_TRUE(log_->contains("sdk support url is not valid"));
  }
}

TEST_F(ProfileScreenTest, TheLayoutFollowsTheShapeOfTheScreen) {
  struct Case {
    double width;
    double height;
    double cardWidth;
    bool scrolls;
    bool linkButtonsSideBySide;
  };
  auth_->account = kGuest;
  // The square 500x500 window is laid out like the upright one, so the wide layout needs a width
  // greater than the height. It then has a 450 point card and the link buttons side by side. Of
  // the two wide windows, the one 375 points high scrolls and the one 414 points high does not.
  for (const auto& c : {Case{390, 844, 350, false, false}, Case{500, 500, 350, false, false},
                        Case{896, 414, 450, false, true}, Case{667, 375, 450, true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    window_->setBounds({c.width, c.height});
    auto screen = presentProfile();
    auto scroll = ui::findKind<ScrollContent>(*screen);
    EXPECT_EQ(static_cast<bool>(scroll), c.scrolls);
    if (scroll) {
      EXPECT_FALSE(scroll->as<ScrollContent>().showsIndicators);
    }
    auto title = ui::find(*screen, "Profile");
    // The nearest subview container around the title is taken as the card; its width limit sits
    // among the modifiers of its first child.
    auto card = title.ancestor<SubviewContent>();
    ASSERT_TRUE(card);
    const FlexibleFrame* frame = nullptr;
    for (const auto& m : card->children.at(0).modifiers) {
      // Each match replaces the one before, so with several flexible frames the last in the list
      // is the one compared.
      if (auto* f = std::get_if<FlexibleFrame>(&m)) frame = f;
    }
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->maxWidth, c.cardWidth);
    // The kind of the nearest stack around "Link" tells whether the two link buttons stand in a
    // row or in a column.
    EXPECT_EQ(ui::find(*screen, "Link").ancestor<StackContent>()->as<StackContent>().kind,
              c.linkButtonsSideBySide ? StackKind::horizontal : StackKind::vertical);
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(ProfileScreenTest, TheLookFollowsTheColourScheme) {
  auth_->account = kAnn;
  for (auto scheme : {ColorScheme::dark, ColorScheme::light}) {
    const bool dark = scheme == ColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    setColorScheme(scheme);
    auto screen = presentProfile();
    const Color white{1, 1, 1, 1};
    const Color black{0, 0, 0, 1};
    auto title = ui::find(*screen, "Profile");
    EXPECT_EQ(title.foregroundColor(), dark ? white : black);
    EXPECT_TRUE(title.font().bold);
    auto version = ui::find(*screen, "SDK: 1.54.5");
    EXPECT_EQ(version.foregroundColor(), hex(dark ? "706863" : "959398"));
    EXPECT_EQ(version.font().size, 9);
    // In the dark scheme the captions have a grey of their own, but in the light one they share
    // the version line's.
    for (const char* caption : {"Hello,", "Game ID:", "Tarvo ID:"}) {
      EXPECT_EQ(ui::find(*screen, caption).foregroundColor(), hex(dark ? "8e8e8e" : "959398")) << caption;
    }
    // These are the values of the linked account: its name with the exclamation mark, its game id
    // and its portal id.
    for (const char* value : {"Ann!", "9001", "7"}) {
      auto ref = ui::find(*screen, value);
      EXPECT_EQ(ref.foregroundColor(), dark ? white : black) << value;
      EXPECT_TRUE(ref.font().bold) << value;
    }
    // "Link" and "Another account" are missing from this list because a linked player does not see
    // them.
    for (const char* label : {"Licence", "Share logs", "Delete", "Support", "Sign out"}) {
      EXPECT_EQ(ui::find(*screen, label).button()->as<ButtonContent>().styleName,
                dark ? "DarkProfileTwoButtonStyle" : "LightProfileTwoButtonStyle")
          << label;
    }
    auto line = separator(*screen);
    EXPECT_EQ(line.foregroundColor(), hex(dark ? "222123" : "E4E1EA"));
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(ProfileScreenTest, TextsComeFromBothStringTablesAndTheCaptionsFromTheGame) {
  // A guest is needed here: the list has keys for the linking buttons and the warning, which a
  // linked player's card leaves out.
  auth_->account = kGuest;
  const std::vector<std::string> keys = {"welcome",      "player_profile", "license", "\u0441ollect_logs",
                                         "delete_account", "link",        "save_game_progress_guest_text",
                                         "enter_to_another_account", "logout", "support"};
  for (const char* locale : {"en_US", "ru_RU"}) {
    SCOPED_TRACE(locale);
    useResourceBundle(locale);
    auto screen = presentProfile();
    for (const auto& key : keys) {
      EXPECT_NE(realBundle_->string(key), key) << key;
      EXPECT_TRUE(ui::findByKey(*screen, key)) << key;
    }
    // The greeting is put together from the translated word and "!", so it has no key of its own
    // and is looked up by its text.
    EXPECT_TRUE(ui::find(*screen, realBundle_->string("guest") + "!"));
    // The caption's English wording serves as its key, so it is found by that wording under both
    // locales.
    auto caption = ui::findByKey(*screen, "Game ID:");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->as<TextContent>().key, "Game ID:");
    screen->dismiss(false);
    drainMain();
  }
}

// With the library's router: closing takes the card away; the guest's delete confirmation
// deletes once and leaves the game on screen.
TEST_F(ProfileScreenTest, TheRouterShowsAndClosesTheProfile) {
  // The library's router takes the place of the recording one before the card is opened. From here
  // on, screens really come and go, and closing leaves no "dismiss" entry in the journal.
  auto router = useRealRouter();
  auth_->account = kGuest;
  bundle_->strings["yes_btn"] = "Yes";
  router->showProfileView();
  drainMain();
  auto screen = topScreen();
  // Checks the type of the root view too, since another screen on top would also be non-null.
  ASSERT_TRUE(screen && screen->rootViewAs<ProfileView>());
  ASSERT_TRUE(ui::tap(*screen, "Delete"));
  drainMain();
  auto alert = topScreen();
  ASSERT_TRUE(alert && ui::find(*alert, "No way back."));
  // The game presents the alert, not the profile card, which has to be gone by then.
  EXPECT_EQ(alert->presentingViewController(), game_);
  ASSERT_TRUE(ui::tap(*alert, "Yes"));
  drainMain();
  EXPECT_EQ(topController(), game_);
  // Leaves out what the deletion wrote, so the last comparison covers the closing alone.
  journal_->clear();
  router->showProfileView();
  drainMain();
  auto close = closeImage(*topScreen());
  ASSERT_TRUE(ui::tap(close));
  drainMain();
  EXPECT_EQ(topController(), game_);
  EXPECT_EQ(takeJournal(), (std::vector<std::string>{"event sdk_profile_close", "authCanceled"}));
}

// The support button's log upload against the publisher's account service on loopback.
class ProfileSupportUploadTest : public ProfileScreenTest {
 protected:
  // The base set-up has to run first, as it provides the container and the configuration used
  // below. The two services are then registered for this fixture, with the account service on the
  // loopback connection.
  void SetUp() override {
    ProfileScreenTest::SetUp();
    ASSERT_TRUE(loopback_.start());
    app_ = std::make_unique<TestApplication>(Value::object());
    // The connection and the configuration are captured as copies, so the factory does not reach
    // back into the fixture when it runs later.
    container_->registerService<ZorvanApiAuth>([connection = loopback_.connection, config = config_](Container&) {
      return std::make_shared<ZorvanApiAuth>(std::make_shared<ZorvanConfig>(config), connection);
    });
    container_->registerService<ZorvanLogRedirector>([](Container&) { return std::make_shared<ZorvanLogRedirector>(); });
    // Opening a file for writing does not create its directory, so the documents directory must
    // exist before the test writes the log.
    std::filesystem::create_directories(app_->application()->documentsDirectory());
  }
  void TearDown() override {
    // The services stop while the application and the container still exist; the base fixture goes
    // last.
    loopback_.stop();
    app_.reset();
    ProfileScreenTest::TearDown();
  }

  LoopbackServices loopback_;
  // Refers to a part of loopback_. Members are initialised in the order of their declaration, so
  // this line has to stay below it.
  emulator::Emulator& emulator_ = loopback_.emulator;
  std::unique_ptr<TestApplication> app_;
};

TEST_F(ProfileSupportUploadTest, TheCapturedLogReachesTheAccountServiceAsThePlayer) {
  auth_->account = kAnn;
  // The service must know the token to tell whose log arrives, so the emulator issues one and it
  // replaces the fixture's "access".
  const auto token = emulator_.account().signInGuest("device-1");
  storage_->token = ZorvanToken(token, 0, 3600);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the tap starts the upload.
  std::ofstream(app_->application()->documentsDirectory() + "/zorvan_log.log") << "level 3 loaded\n";
  auto screen = presentProfile();
  ASSERT_TRUE(ui::tap(*screen, "Support"));
  // The text waited for is the beginning of both the success and the failure message, so a refused
  // upload ends the wait at once instead of using up the ten seconds. The next line tells the two
  // apart.
  ASSERT_TRUE(runUntil([&] { return log_->contains("upload logs"); }, std::chrono::seconds(10)));
  EXPECT_TRUE(log_->contains("upload logs success"));
  const auto uploads = emulator_.account().logUploads();
  ASSERT_EQ(uploads.size(), 1u);
  // The expected player is the one the token belongs to at the service, not the 9001 of the
  // account on the card.
  EXPECT_EQ(uploads.back().userGameId, emulator_.account().accountOfToken(token));
  EXPECT_EQ(uploads.back().file, "level 3 loaded\n");
}

}  // namespace
}  // namespace zorvan::testing
