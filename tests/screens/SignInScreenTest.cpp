#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presentation/color/ColorFromHex.h"
#include "screens/account/AuthView.h"
#include "support/screens/FakeSocialAdapters.h"
#include "support/screens/RecordingAuthorizeService.h"
#include "support/screens/ScreenRouterFake.h"
#include "support/ui/FakeBundle.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using platform::Color;
using platform::ColorScheme;
using namespace platform::ui;

Color hex(const char* h) { return colorFromHex(h).light(); }

class SignInScreenTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    journal_ = std::make_shared<std::vector<std::string>>();
    router_ = std::make_shared<ScreenRouterFake>(journal_);
    auth_ = std::make_shared<RecordingAuthorizeService>(journal_);
    bundle_ = std::make_shared<FakeBundle>();
    ASSERT_TRUE(bundle_->useStringTable("en"));
    container_->registerService<ZorvanRouterProtocol>([r = router_](Container&) { return r; });
    container_->registerService<ZorvanBundleProtocol>([b = bundle_](Container&) { return b; });
    container_->registerService<ZorvanAuthorizeServiceProtocol>([a = auth_](Container&) { return a; });
    container_->registerService<ZorvanSNManager>([](Container&) { return std::make_shared<ZorvanSNManager>(); });
    adapters_.registerIn(*container_);
  }

  std::shared_ptr<platform::HostingController> show(bool isBinding) {
    model_ = std::make_shared<AuthViewModel>(isBinding);
    return present(std::make_shared<AuthView>(model_));
  }

  // The names of the pictures on the screen, in tree order.
  static std::vector<std::string> images(platform::HostingController& screen) {
    std::vector<std::string> names;
    for (const auto& ref : ui::findAll(screen.rootNode(), [](const Node& n) { return n.is<ImageContent>(); })) {
      names.push_back(ref->as<ImageContent>().image.name());
    }
    return names;
  }
  static ui::NodeRef imageNamed(platform::HostingController& screen, const std::string& name) {
    return ui::findFirst(
        screen.rootNode(),
        [&](const Node& n) { return n.is<ImageContent>() && n.as<ImageContent>().image.name() == name; },
        screen.environment().colorScheme);
  }

  std::shared_ptr<std::vector<std::string>> journal_;
  std::shared_ptr<ScreenRouterFake> router_;
  std::shared_ptr<RecordingAuthorizeService> auth_;
  std::shared_ptr<FakeBundle> bundle_;
  FakeSocialAdapters adapters_;
  std::shared_ptr<AuthViewModel> model_;
};

// Which providers are offered, and how: Apple alone gets one wide button, otherwise a row of icons
// in a fixed order whatever order the adapters answer in.
TEST_F(SignInScreenTest, OffersTheEnabledProvidersAppleAloneAsOneWideButton) {
  struct Case {
    const char* name;
    bool apple, vk, fb, ok, ya;
    bool oneButton;
    std::vector<std::string> lightIcons;  // the provider pictures after the own-account logo
  };
  const std::vector<Case> cases = {
      {"Apple only", true, false, false, false, false, true, {"apple_black"}},
      {"Apple and Yandex", true, false, false, false, true, false, {"apple", "yandex"}},
      {"none", false, false, false, false, false, false, {}},
      {"Yandex and OK", false, false, false, true, true, false, {"yandex", "ok"}},
      {"all", true, true, true, true, true, false, {"apple", "yandex", "vk", "facebook", "ok"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    adapters_.apple->enabled = c.apple;
    adapters_.vk->enabled = c.vk;
    adapters_.facebook->enabled = c.fb;
    adapters_.ok->enabled = c.ok;
    adapters_.yandex->enabled = c.ya;
    auto screen = show(false);
    EXPECT_EQ(model_->appleEnabled(), c.apple);
    EXPECT_EQ(model_->vkEnabled(), c.vk);
    EXPECT_EQ(model_->fbEnabled(), c.fb);
    EXPECT_EQ(model_->okEnabled(), c.ok);
    EXPECT_EQ(model_->yaEnabled(), c.ya);
    EXPECT_EQ(model_->isAppleOneButton(), c.oneButton);
    std::vector<std::string> expected{"logo_tarvo@2x"};
    expected.insert(expected.end(), c.lightIcons.begin(), c.lightIcons.end());
    expected.push_back("ic_hint");
    EXPECT_EQ(images(*screen), expected);
    EXPECT_EQ(static_cast<bool>(ui::findByKey(*screen, "apple_sign_in")), c.oneButton);
    screen->dismiss(false);
    drainMain();
  }
}

// Each provider button signs in with its own kind, after closing the screen; the Apple button's
// picture and style follow the colour scheme.
TEST_F(SignInScreenTest, EachProviderButtonClosesTheScreenAndSignsInWithItsKind) {
  struct Case {
    const char* picture;
    ColorScheme scheme;
    const char* style;  // "automatic": the platform's own
    int kind;
  };
  const std::vector<Case> cases = {
      {"logo_tarvo@2x", ColorScheme::light, "ProfileButtonStyle", 5},
      {"apple", ColorScheme::light, "automatic", 3},
      {"apple_whitemdpi", ColorScheme::dark, "AppleButtonStyleDark2", 3},
      {"yandex", ColorScheme::light, "automatic", 4},
      {"vk", ColorScheme::light, "automatic", 1},
      {"facebook", ColorScheme::dark, "automatic", 0},
      {"ok", ColorScheme::light, "automatic", 2},
  };
  adapters_.apple->enabled = adapters_.vk->enabled = adapters_.facebook->enabled = true;
  adapters_.ok->enabled = adapters_.yandex->enabled = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    setColorScheme(c.scheme);
    journal_->clear();
    auto screen = show(false);
    auto picture = imageNamed(*screen, c.picture);
    ASSERT_TRUE(picture);
    auto button = picture.button();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->as<ButtonContent>().styleName, c.style);
    if (c.kind != 5) {
      EXPECT_EQ(picture.contentFrame().width, 50);
      EXPECT_EQ(picture.contentFrame().height, 50);
    }
    EXPECT_TRUE(ui::tap(picture));
    EXPECT_EQ(*journal_, (std::vector<std::string>{"dismiss", "auth " + std::to_string(c.kind)}));
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(SignInScreenTest, TheWideAppleButtonFollowsTheColourScheme) {
  adapters_.apple->enabled = true;
  for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
    const bool dark = scheme == ColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    setColorScheme(scheme);
    journal_->clear();
    auto screen = show(false);
    auto label = ui::findByKey(*screen, "apple_sign_in");
    ASSERT_TRUE(label);
    EXPECT_EQ(label.foregroundColor(), dark ? (Color{0, 0, 0, 1}) : (Color{1, 1, 1, 1}));
    EXPECT_EQ(label.button()->as<ButtonContent>().styleName, dark ? "AppleButtonStyleDark" : "AppleButtonStyleLight");
    auto picture = imageNamed(*screen, dark ? "apple_white" : "apple_black");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture.contentFrame().width, 20);
    EXPECT_TRUE(ui::tap(label));
    EXPECT_EQ(*journal_, (std::vector<std::string>{"dismiss", "auth 3"}));
    screen->dismiss(false);
    drainMain();
  }
}

// The texts of a first sign-in and of linking, read from both string tables; the guest and hint
// buttons show only for a first sign-in.
TEST_F(SignInScreenTest, ShowsTheTextsOfAFirstSignInOrOfLinkingInEitherLanguage) {
  struct Mode {
    const char* name;
    bool isBinding;
    bool timedOut;
    bool linking;
  };
  const std::vector<Mode> modes = {
      {"first sign-in", false, false, false},
      {"binding", true, false, true},
      {"guest session timed out", false, true, true},
  };
  adapters_.apple->enabled = true;  // the wide Apple button shows its own text
  for (const char* language : {"en", "ru"}) {
    ASSERT_TRUE(bundle_->useStringTable(language));
    for (const auto& mode : modes) {
      SCOPED_TRACE(std::string(language) + " / " + mode.name);
      auth_->guestSessionTimedOut = mode.timedOut;
      auto screen = show(mode.isBinding);
      const std::vector<std::string> keys =
          mode.linking ? std::vector<std::string>{"save_game_progress", "save_game_progress_guest_text", "link",
                                                  "apple_link", "cancel"}
                       : std::vector<std::string>{"auth_label",    "caption_label",     "sign_in",
                                                  "apple_sign_in", "сontinue_as_guest", "cancel"};
      std::vector<std::string> expected = {"SDK: 1.54.5"};
      for (const auto& key : keys) {
        ASSERT_NE(bundle_->string(key), key) << "no text for " << key;
        expected.push_back(bundle_->string(key));
      }
      auto shown = ui::texts(*screen);
      std::swap(shown[0], shown[1]);  // the title is drawn under the version
      EXPECT_EQ(shown, expected);
      EXPECT_EQ(model_->guestEnabled(), !mode.linking);
      EXPECT_EQ(static_cast<bool>(imageNamed(*screen, "ic_hint")), !mode.linking);
      screen->dismiss(false);
      drainMain();
    }
  }
}

// What the bottom row does, by mode and stored account: every button closes the screen first.
TEST_F(SignInScreenTest, GuestAndCancelButtonsCloseTheScreenThenActByMode) {
  struct Case {
    const char* name;
    bool isBinding;
    bool timedOut;
    bool guestStored;
    const char* key;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"guest, nothing stored", false, false, false, "сontinue_as_guest", {"dismiss", "auth 6"}},
      {"guest, a guest stored", false, false, true, "сontinue_as_guest", {"dismiss", "authCanceled"}},
      {"cancel, first sign-in", false, false, false, "cancel", {"dismiss", "authCanceled"}},
      {"cancel, binding", true, false, true, "cancel", {"dismiss", "showProfileView"}},
      {"cancel, timed out", false, true, true, "cancel", {"dismiss", "authCanceled"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auth_->guestSessionTimedOut = c.timedOut;
    auth_->guestStored = c.guestStored;
    journal_->clear();
    auto screen = show(c.isBinding);
    auto label = ui::findByKey(*screen, c.key);
    ASSERT_TRUE(label);
    EXPECT_EQ(label.button()->as<ButtonContent>().styleName, "automatic");
    EXPECT_TRUE(ui::tap(label));
    EXPECT_EQ(*journal_, c.calls);
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(SignInScreenTest, TheHintOpensOverTheScreenWithoutClosingIt) {
  auto screen = show(false);
  auto hint = imageNamed(*screen, "ic_hint");
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint.contentFrame().width, 13);
  EXPECT_TRUE(ui::tap(hint));
  EXPECT_EQ(*journal_, std::vector<std::string>{"showHintView"});
}

// Colours per scheme, the card's look, and its width: at most 350 points on a wide window.
TEST_F(SignInScreenTest, TheCardFollowsTheColourSchemeAndIsAtMost350Wide) {
  window_->setBounds({900, 400});
  for (auto scheme : {ColorScheme::dark, ColorScheme::light}) {
    const bool dark = scheme == ColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    setColorScheme(scheme);
    auto screen = show(false);
    auto title = ui::findByKey(*screen, "auth_label");
    EXPECT_EQ(title.foregroundColor(), dark ? (Color{1, 1, 1, 1}) : (Color{0, 0, 0, 1}));
    EXPECT_TRUE(title.font().bold);
    EXPECT_EQ(title.font().size, 14);
    const auto grey = hex(dark ? "706863" : "959398");
    auto version = ui::find(*screen, "SDK: 1.54.5");
    EXPECT_EQ(version.foregroundColor(), grey);
    EXPECT_EQ(version.font().size, 8);
    EXPECT_LT(version.frame().x, title.frame().x);  // at the leading edge, beside the centred title
    auto explanation = ui::findByKey(*screen, "caption_label");
    EXPECT_EQ(explanation.foregroundColor(), grey);
    EXPECT_EQ(explanation.font().size, 12);
    EXPECT_EQ(ui::findByKey(*screen, "cancel").foregroundColor(), grey);
    EXPECT_EQ(ui::findByKey(*screen, "сontinue_as_guest").font().size, 14);
    auto separators = ui::findAll(
        screen->rootNode(),
        [](const Node& n) { return n.is<ShapeContent>() && n.as<ShapeContent>().shape.name == "CustomLineView"; },
        scheme);
    ASSERT_EQ(separators.size(), 3u);
    for (const auto& s : separators) EXPECT_EQ(s.foregroundColor(), hex(dark ? "222123" : "E4E1EA"));

    const Node& root = screen->rootNode();
    const ClipShape* clip = nullptr;
    for (const auto& m : root.modifiers) {
      if (auto* c = std::get_if<ClipShape>(&m)) clip = c;
    }
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->shape.cornerWidth, 15);
    ui::NodeRef card = ui::findFirst(
        root, [](const Node&) { return true; }, scheme);  // the root
    ASSERT_TRUE(card);
    EXPECT_EQ(card.frameOf<FlexibleFrame>().width, 350);
    EXPECT_EQ(card.frameOf<FlexibleFrame>().x, (900 - 350) / 2);
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(SignInScreenTest, WithoutProvidersTheRowIsEmptyAndTheSeparatorStays) {
  auth_->guestSessionTimedOut = true;
  auto screen = show(false);
  EXPECT_EQ(images(*screen), std::vector<std::string>{"logo_tarvo@2x"});
  // The bottom row is the spacer and the cancel button at the trailing edge.
  auto cancel = ui::findByKey(*screen, "cancel");
  auto row = cancel.ancestor<StackContent>();
  ASSERT_TRUE(row);
  EXPECT_GT(cancel.frame().x, row.frame().x + row.frame().width / 2);
}

}  // namespace
}  // namespace zorvan::testing
