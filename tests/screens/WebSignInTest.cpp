#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config/ZorvanConfig.h"
#include "core/logging/ZorvanLogger.h"
#include "core/settings/ServiceAddresses.h"
#include "emulator/Emulator.h"
#include "emulator/SignInPageVisitor.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/FakeDeviceFacts.h"
#include "screens/account/AuthTarvoView.h"
#include "support/FakeJsonConfig.h"
#include "support/facade/RecordingDiagnostics.h"
#include "support/screens/RecordingAuthorizeService.h"
#include "support/screens/ScreenRouterFake.h"
#include "support/ui/FakeBundle.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using platform::NavigationActionPolicy;
using platform::NavigationType;
using namespace platform::ui;
using Redirect = emulator::OwnAccountPageService::Redirect;

constexpr const char* kLogin = "player@example.test";
constexpr const char* kPassword = "correct horse";

class WebSignInTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    ASSERT_GT(emulator_.start(), 0);
    emulator_.ownAccountPage().addUser(kLogin, kPassword);
    setServiceAddresses(ServiceAddresses::fromJson(emulator_.settingsJson()));
    facts_->setModel("iPhone");
    facts_->setSystemVersion("17.4");
    facts_->setIdentifierForVendor("0A1B2C3D-0000-4000-8000-00000000ABCD");
    platform::setDeviceFacts(facts_);
    journal_ = std::make_shared<std::vector<std::string>>();
    router_ = std::make_shared<ScreenRouterFake>(journal_);
    auth_ = std::make_shared<RecordingAuthorizeService>(journal_);
    timeline_ = std::make_shared<Timeline>();
    auto config = std::make_shared<FakeJsonConfig>();
    container_->registerService<ZorvanRouterProtocol>([r = router_](Container&) { return r; });
    container_->registerService<ZorvanAuthorizeServiceProtocol>([a = auth_](Container&) { return a; });
    container_->registerService<ZorvanBundleProtocol>([](Container&) { return std::make_shared<FakeBundle>(); });
    container_->registerService<ZorvanJsonConfigProtocol>([config](Container&) { return config; });
    container_->registerService<ZorvanConfigProtocol>(
        [config](Container&) { return std::make_shared<ZorvanConfig>(config); });
    container_->registerService<ZorvanLoggerProtocol>([](Container&) { return std::make_shared<ZorvanLogger>(); });
    container_->registerService<ZorvanCrashReportProtocol>(
        [t = timeline_](Container&) { return std::make_shared<RecordingCrashReport>(t); });
  }

  void TearDown() override {
    screen_.reset();
    model_.reset();
    drainMain();
    emulator_.stop();
    setServiceAddresses(std::nullopt);
    platform::setDeviceFacts(nullptr);
    UiFixture::TearDown();
  }

  // The router's way: a new model and the view with its indicator on.
  void show(bool isBinding, const std::string& clientId) {
    model_ = std::make_shared<AuthTarvoViewModel>(isBinding, clientId);
    screen_ = present(std::make_shared<AuthTarvoView>(model_, true));
    web_ = ui::findWidget<platform::WebView>(*screen_);
    ASSERT_TRUE(web_);
  }

  // The page as the web view loads it: the load starts, the page arrives.
  void loadPage() {
    web_->startProvisionalNavigation();
    web_->finishNavigation();
    drainMain();
  }

  // The player signs in on the page; the form's post and then the site's redirect are navigations
  // of the web view. Answers the redirect's address.
  std::string signInOnThePage() {
    auto visit = emulator::SignInPageVisitor::signIn(web_->loadedRequests().back().url, kLogin, kPassword);
    EXPECT_TRUE(visit);
    if (!visit) return {};
    EXPECT_EQ(visit->status, 302);
    EXPECT_EQ(ui::navigate(*screen_, NavigationType::formSubmitted, visit->formAddress), NavigationActionPolicy::allow);
    web_->startProvisionalNavigation();
    EXPECT_TRUE(visit->redirect);
    const std::string redirect = visit->redirect.value_or("");
    EXPECT_EQ(ui::navigate(*screen_, NavigationType::other, redirect), NavigationActionPolicy::allow);
    return redirect;
  }

  bool indicatorShown() { return static_cast<bool>(ui::findKind<ProgressContent>(*screen_)); }

  emulator::Emulator emulator_;
  std::shared_ptr<platform::FakeDeviceFacts> facts_ = std::make_shared<platform::FakeDeviceFacts>();
  std::shared_ptr<std::vector<std::string>> journal_;
  std::shared_ptr<ScreenRouterFake> router_;
  std::shared_ptr<RecordingAuthorizeService> auth_;
  std::shared_ptr<Timeline> timeline_;
  std::shared_ptr<AuthTarvoViewModel> model_;
  std::shared_ptr<platform::HostingController> screen_;
  std::shared_ptr<platform::WebView> web_;
};

TEST_F(WebSignInTest, TheSignUpAddressCarriesTheDeviceAndTheModeEncoded) {
  facts_->setIdentifierForVendor(std::nullopt);
  show(true, "abc");
  const std::string base = emulator_.baseUrl() + "/id";
  EXPECT_EQ(model_->signUpUrl(),
            base + "/session/signup?device_id=&client_id=abc&is_binding=true&device_name=iPhone%20%2F%2017.4");
  ASSERT_EQ(web_->loadedRequests().size(), 1u);
  EXPECT_EQ(web_->loadedRequests()[0].url, model_->signUpUrl());
  EXPECT_EQ(web_->loadedRequests()[0].timeoutInterval, 60);
  // A client id that could end the query is sent as one value.
  auto odd = std::make_shared<AuthTarvoViewModel>(false, "a&is_binding=true");
  EXPECT_EQ(odd->signUpUrl(), base +
                                  "/session/signup?device_id=&client_id=a%26is_binding%3Dtrue&is_binding=false&"
                                  "device_name=iPhone%20%2F%2017.4");
}

// The whole road: the page loads (the indicator goes), the player signs in on the emulator's page,
// the site redirects to the blank page, and the screen hands the token on.
TEST_F(WebSignInTest, ASignInOnThePageHandsTheRedirectsTokenToTheSignInService) {
  show(false, "demo-client");
  EXPECT_TRUE(indicatorShown());
  loadPage();
  EXPECT_FALSE(indicatorShown());

  signInOnThePage();
  // The site read the page's address as the screen meant it.
  auto pages = emulator_.requests();
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages[0].path, "/id/session/signup");
  EXPECT_EQ(pages[0].queryItem("device_name"), "iPhone / 17.4");
  EXPECT_EQ(pages[0].queryItem("device_id"), "0A1B2C3D-0000-4000-8000-00000000ABCD");
  EXPECT_EQ(pages[0].queryItem("client_id"), "demo-client");
  EXPECT_EQ(pages[0].queryItem("is_binding"), "false");
  EXPECT_EQ(*journal_, (std::vector<std::string>{"dismiss", "authComplete token"}));
  ASSERT_TRUE(auth_->completedToken);
  const auto& token = *auth_->completedToken;
  ASSERT_TRUE(token.accessToken());
  EXPECT_TRUE(emulator_.account().accountOfToken(*token.accessToken())) << "the service knows the token";
  EXPECT_EQ(timeline_->count("diagnostics ZorvanCrashReport.crashLog Zorvan: auth tarvo autorize"), 2);
  // The redirect stopped the page-load timer: no time-out follows the sign-in.
  advance(std::chrono::seconds(30));
  EXPECT_EQ(journal_->size(), 2u);
}

// A redirect the screen cannot read a token from fails the sign-in; nothing is stored as a token.
TEST_F(WebSignInTest, ARedirectWithoutATokenFailsTheSignIn) {
  for (auto redirect : {Redirect::withoutToken, Redirect::withoutQuery}) {
    SCOPED_TRACE(redirect == Redirect::withoutToken ? "without token" : "without query");
    emulator_.ownAccountPage().setRedirect(redirect);
    journal_->clear();
    auth_->completedToken.reset();
    show(false, "demo-client");
    loadPage();
    signInOnThePage();
    EXPECT_EQ(*journal_, (std::vector<std::string>{"dismiss", "authComplete error 12"}));
    EXPECT_FALSE(auth_->completedToken);
    screen_->dismiss(false);
    drainMain();
  }
}

// The redirect's query, read as the site may write it.
TEST_F(WebSignInTest, TheRedirectsQueryIsDecodedAndTheLastValueWins) {
  const std::string blank = emulator_.baseUrl() + "/id/blank";
  struct Case {
    std::string address;
    std::optional<std::string> accessToken;  // none: the sign-in fails with code 12
  };
  const std::vector<Case> cases = {
      {blank + "?access_token=a%2Bb%3D&expires=1&expires_in=3600", "a+b="},
      {blank + "?access_token=first&access_token=second", "second"},
      {blank + "?junk&access_token=t1#fragment", "t1"},
      {blank + "page?access_token=t2", "t2"},  // the address only has to begin with the blank page's
      {blank + "?access_token=", std::nullopt},
      {blank + "?access_token=-", std::nullopt},
      {blank + "?access_token=%zz", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    journal_->clear();
    auth_->completedToken.reset();
    show(false, "demo-client");
    ui::navigate(*screen_, NavigationType::other, c.address);
    if (c.accessToken) {
      EXPECT_EQ(*journal_, (std::vector<std::string>{"dismiss", "authComplete token"}));
      ASSERT_TRUE(auth_->completedToken);
      EXPECT_EQ(auth_->completedToken->accessToken(), c.accessToken);
    } else {
      EXPECT_EQ(*journal_, (std::vector<std::string>{"dismiss", "authComplete error 12"}));
    }
    screen_->dismiss(false);
    drainMain();
  }
}

TEST_F(WebSignInTest, OtherPagesOfTheSiteAndTappedLinksLeaveTheScreenAsItIs) {
  show(false, "demo-client");
  loadPage();
  EXPECT_EQ(ui::navigate(*screen_, NavigationType::other, emulator_.baseUrl() + "/id/session/help"),
            NavigationActionPolicy::allow);
  EXPECT_EQ(ui::navigate(*screen_, NavigationType::linkActivated, "https://example.test/terms"),
            NavigationActionPolicy::cancel);
  EXPECT_EQ(opener_->opened(), std::vector<std::string>{"https://example.test/terms"});
  EXPECT_TRUE(journal_->empty());
  EXPECT_EQ(timeline_->count("diagnostics ZorvanCrashReport.crashLog Zorvan: auth tarvo autorize"), 1);
}

// A page that does not finish in time cancels the sign-in but leaves the screen; each page that
// finishes stops the timer.
TEST_F(WebSignInTest, APageThatDoesNotFinishInTimeCancelsTheSignIn) {
  show(false, "demo-client");
  loadPage();
  advance(std::chrono::seconds(10));
  EXPECT_TRUE(journal_->empty()) << "a finished page stops the timer";
  web_->startProvisionalNavigation();
  advance(std::chrono::milliseconds(4900));
  EXPECT_TRUE(journal_->empty());
  advance(std::chrono::milliseconds(200));
  EXPECT_EQ(*journal_, std::vector<std::string>{"authComplete error 10"});
  EXPECT_EQ(topScreen(), screen_) << "the screen stays";
}

// Closing while the page loads: back to the sign-in screen for a first sign-in, and the pending
// time-out never reaches the sign-in service.
TEST_F(WebSignInTest, ClosingBeforeThePageFinishesShowsTheSignInScreenAgain) {
  show(true, "demo-client");
  web_->startProvisionalNavigation();
  auto close = ui::findFirst(screen_->rootNode(), [](const Node& n) {
    return n.is<ImageContent>() && n.as<ImageContent>().image.name() == "header_icon_close@2x";
  });
  ASSERT_TRUE(close);
  EXPECT_TRUE(ui::tap(close));
  EXPECT_EQ(*journal_, (std::vector<std::string>{"dismiss", "showAuthView false"}));
  advance(std::chrono::seconds(10));
  EXPECT_EQ(journal_->size(), 2u);
  // Also when the screen goes away some other way while a page loads.
  journal_->clear();
  show(false, "demo-client");
  web_->startProvisionalNavigation();
  screen_->dismiss(false);
  drainMain();
  advance(std::chrono::seconds(10));
  EXPECT_TRUE(journal_->empty());
}

}  // namespace
}  // namespace zorvan::testing
