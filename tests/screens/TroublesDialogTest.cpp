#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "core/config/ZorvanConfig.h"
#include "core/settings/ServiceAddresses.h"
#include "emulator/Emulator.h"
#include "platform/network/Reachability.h"
#include "platform/ui/Pasteboard.h"
#include "presentation/RouterFixture.h"
#include "presentation/color/ColorFromHex.h"
#include "screens/dialogs/TroublesDialogView.h"
#include "support/LoopbackServices.h"
#include "support/TestApplication.h"
#include "support/ui/UiFixture.h"
#include "telemetry/logs/ZorvanLogCollector.h"

namespace zorvan::testing {
namespace {

using platform::Color;
using platform::HostingController;
using namespace platform::ui;

Color hex(const char* h) { return colorFromHex(h).light(); }

class TroublesDialogTest : public RouterFixture {
 protected:
  void SetUp() override {
    RouterFixture::SetUp();
    bundle_->strings = {{"troubles_header_label", "Trouble?"}, {"troubles_text_label", "Tell us"},
                        {"troubles_device_id_label", "Device ID"}, {"troubles_button_1", "Send log"},
                        {"troubles_button_2", "Support"},        {"troubles_button_3", "Log sent"},
                        {"troubles_button_copy", "Copied"}};
    made_ = 0;
    TroublesDialogView::modelFactory() = [this] {
      ++made_;
      return std::make_shared<TroublesDialogViewModel>();
    };
  }
  void TearDown() override {
    TroublesDialogView::modelFactory() = [] { return std::make_shared<TroublesDialogViewModel>(); };
    RouterFixture::TearDown();
  }

  std::shared_ptr<HostingController> open() {
    router_->showTroublesDialogView();
    drainMain();
    return topScreen();
  }

  int made_ = 0;
};

TEST_F(TroublesDialogTest, TheHelpPageTakesTheStoredLocaleOnlyAsOneHostLabel) {
  const struct {
    const char* locale;
    std::optional<std::string> address;
  } cases[] = {
      {"RU", "https://RU." + serviceAddresses().helpSite + "/help"},
      {"en-GB", "https://en-GB." + serviceAddresses().helpSite + "/help"},
      {"evil.example/x?", std::nullopt},
      {"a b", std::nullopt},
      {"", std::nullopt},
      {"-x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TroublesDialogViewModel::helpPageAddress(c.locale), c.address) << c.locale;
  }
}

TEST_F(TroublesDialogTest, CopyingShowsTheCheckAndPutsTheIdentifierOnThePasteboard) {
  auto screen = open();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(ui::find(*screen, "Trouble?"));
  EXPECT_FALSE(ui::find(*screen, "Copied"));
  EXPECT_TRUE(ui::tap(*screen, "Device ID"));
  drainMain();
  screen = topScreen();
  EXPECT_TRUE(ui::find(*screen, "Copied"));
  EXPECT_FALSE(platform::Pasteboard::general().string().value_or("").empty());
  EXPECT_EQ(made_, 1) << "a change of the card's state keeps its model";
}

TEST_F(TroublesDialogTest, TheCardIsAsWideAsTheSpaceAllowsAndAScrollViewOnlyWhenLow) {
  const struct {
    double width, height;
    double maxWidth;
    bool scrolls;
  } cases[] = {{390, 844, 350, false}, {844, 390, 450, false}, {667, 375, 450, true}, {500, 500, 350, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    window_->setBounds({c.width, c.height});
    auto screen = open();
    ASSERT_TRUE(screen);
    auto frames = ui::findAll(screen->rootNode(), [](const Node& n) {
      for (const auto& m : n.modifiers) {
        if (auto* f = std::get_if<FlexibleFrame>(&m); f && f->maxWidth && (*f->maxWidth == 350 || *f->maxWidth == 450)) {
          return true;
        }
      }
      return false;
    });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(*frames.front().modifier<FlexibleFrame>()->maxWidth, c.maxWidth);
    EXPECT_EQ(static_cast<bool>(ui::findKind<ScrollContent>(*screen)), c.scrolls);
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(TroublesDialogTest, ANewSpaceMakesANewModelAndForgetsTheCopy) {
  auto screen = open();
  ASSERT_TRUE(ui::tap(*screen, "Device ID"));
  drainMain();
  ASSERT_TRUE(ui::find(*topScreen(), "Copied"));
  window_->setBounds({844, 390});  // the player turns the device
  drainMain();
  screen = topScreen();
  EXPECT_FALSE(ui::find(*screen, "Copied"));
  EXPECT_EQ(made_, 2);
}

TEST_F(TroublesDialogTest, ContactSupportOpensTheHelpPageForTheStoredLocaleAndKeepsTheCard) {
  const struct {
    std::optional<std::string> stored;
    std::optional<std::string> opened;
  } cases[] = {
      {"RU", "https://RU." + serviceAddresses().helpSite + "/help"},
      {std::nullopt, "https://EN." + serviceAddresses().helpSite + "/help"},
      {"x/../y", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(nothing stored)"));
    if (c.stored) storage_->saveString(*c.stored, "locale");
    else storage_->removeObject("locale");
    log_->clear();
    const auto openedBefore = opener_->opened().size();
    auto screen = open();
    ASSERT_TRUE(ui::tap(*screen, "Support"));
    drainMain();
    auto opened = opener_->opened();
    ASSERT_EQ(opened.size(), openedBefore + (c.opened ? 1 : 0));
    if (c.opened) {
      EXPECT_EQ(opened.back(), *c.opened);
    }
    EXPECT_EQ(log_->contains("sdk support open"), !c.opened);
    EXPECT_EQ(topScreen(), screen) << "the card stays under the page";
    screen->dismiss(false);
    drainMain();
  }
}

TEST_F(TroublesDialogTest, TextColoursFollowTheColourScheme) {
  for (auto scheme : {platform::ColorScheme::dark, platform::ColorScheme::light}) {
    const bool dark = scheme == platform::ColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    setColorScheme(scheme);
    auto screen = open();
    ASSERT_TRUE(ui::tap(*screen, "Device ID"));
    drainMain();
    screen = topScreen();
    const struct {
      const char* text;
      Color dark, light;
    } texts[] = {
        {"Tell us", hex("706863"), hex("8e8e8e")},
        {"Device ID", Color{1, 1, 1, 1}, Color{0, 0, 0, 1}},
        {"Copied", hex("5b5551"), hex("a2a2a2")},
        {"SDK: 1.54.5", hex("706863"), hex("959398")},
    };
    for (const auto& t : texts) {
      auto found = ui::find(*screen, t.text);
      ASSERT_TRUE(found) << t.text;
      EXPECT_EQ(found.foregroundColor(), dark ? t.dark : t.light) << t.text;
    }
    EXPECT_TRUE(ui::find(*screen, "Trouble?").font().bold);
    screen->dismiss(false);
    drainMain();
  }
}

// The log upload against the publisher's account service on loopback.
class TroublesUploadTest : public TroublesDialogTest {
 protected:
  void SetUp() override {
    TroublesDialogTest::SetUp();
    ASSERT_TRUE(loopback_.start());
    app_ = std::make_unique<TestApplication>(Value::object());
    container_->registerService<ZorvanHttpConnectionProtocol>(
        [connection = loopback_.connection](Container&) { return connection; });
    container_->registerService<ZorvanConfigProtocol>(
        [config = config_](Container&) { return std::make_shared<ZorvanConfig>(config); });
    container_->registerService<ZorvanApiAuth>([](Container& c) {
      return std::make_shared<ZorvanApiAuth>(c.resolve<ZorvanConfigProtocol>(), c.resolve<ZorvanHttpConnectionProtocol>());
    });
    container_->registerService<ZorvanLogRedirector>([](Container&) { return std::make_shared<ZorvanLogRedirector>(); });
    container_->registerService<ZorvanLogCollector>([](Container&) { return std::make_shared<ZorvanLogCollector>(); });
    std::filesystem::create_directories(app_->application()->documentsDirectory());
  }
  void TearDown() override {
    loopback_.stop();
    app_.reset();
    TroublesDialogTest::TearDown();
  }

  // Taps send-logs and runs the frames until the upload has answered (a line was logged).
  void sendLogs(const std::shared_ptr<HostingController>& screen) {
    ASSERT_TRUE(ui::tap(*screen, "Send log"));
    runUntil([&] { return log_->contains("upload logs"); }, std::chrono::seconds(10));
  }

  LoopbackServices loopback_;
  emulator::Emulator& emulator_ = loopback_.emulator;
  std::unique_ptr<TestApplication> app_;
};

TEST_F(TroublesUploadTest, TheLogGoesUpWithOrWithoutATokenAndOnlySuccessChangesTheButton) {
  const struct {
    const char* name;
    bool signedIn;
    std::optional<emulator::Fault> fault;
    bool online;
    bool succeeds;
    bool logFile = true;
  } cases[] = {
      {"signed in", true, std::nullopt, true, true},
      {"nobody signed in", false, std::nullopt, true, true},
      {"server failure", true, emulator::Fault::error(500, 500, "down"), true, false},
      {"200 is not the upload's success", true, emulator::Fault::answer(200, "{}"), true, false},
      {"offline", true, std::nullopt, false, false},
      {"no log was ever captured", true, std::nullopt, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_.clearFaults();
    if (c.fault) {
      emulator_.setFault("/account-dev/api/mobile_log", *c.fault);
      emulator_.setFault("/account/api/mobile_log", *c.fault);
    }
    platform::setReachabilityOverride(c.online);
    std::optional<std::int64_t> user;
    storage_->token.reset();
    if (c.signedIn) {
      auto token = emulator_.account().signInGuest("device-1");
      user = emulator_.account().accountOfToken(token);
      storage_->token = ZorvanToken(token, 0, 3600);
    }
    const auto logPath = app_->application()->documentsDirectory() + "/zorvan_log.log";
    if (c.logFile) std::ofstream(logPath) << "the game's captured output\n";
    else std::filesystem::remove(logPath);
    const auto uploadsBefore = emulator_.account().logUploads().size();
    log_->clear();

    auto screen = open();
    sendLogs(screen);
    drainMain();
    screen = topScreen();
    EXPECT_EQ(log_->contains("upload logs success"), c.succeeds);
    EXPECT_EQ(log_->lines().size() > 0 && log_->contains("upload logs failure"), !c.succeeds);
    EXPECT_EQ(static_cast<bool>(ui::find(*screen, "Log sent")), c.succeeds);
    EXPECT_EQ(static_cast<bool>(ui::find(*screen, "Send log")), !c.succeeds);
    if (c.succeeds) {
      auto uploads = emulator_.account().logUploads();
      ASSERT_EQ(uploads.size(), uploadsBefore + 1);
      EXPECT_EQ(uploads.back().userGameId, user);
      EXPECT_EQ(uploads.back().file, "the game's captured output\n");
      EXPECT_FALSE(ui::tap(*screen, "Log sent")) << "a sent log disables the button";
      EXPECT_TRUE(ui::find(*screen, "Device ID")) << "the identifier row is untouched";
    }
    screen->dismiss(false);
    drainMain();
  }
}

}  // namespace
}  // namespace zorvan::testing
