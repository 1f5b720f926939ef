/*
 * Shows the web widget inside a small screen and checks what it sets up on the platform's web
 * view, when it loads, and what it passes on to its model. The fake model supplies the address,
 * configuration and timer, and keeps a journal of the calls it receives. Changing the screen's
 * flag and draining the main queue forces a refresh, which is how the tests tell a redraw from a
 * reload. Navigation is tested both by calling the coordinator directly and by going through the
 * host, and the last test checks that nothing keeps a dismissed page alive.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/observation/State.h"
#include "presentation/color/ColorFromHex.h"
#include "presentation/widgets/WebView.h"
#include "support/FakeJsonConfig.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using namespace platform::ui;
using platform::NavigationAction;
using platform::NavigationActionPolicy;
using platform::NavigationType;

// Stands in for the page's model. Its members are public, so a test can change the address or the
// configuration and read back what the widget did.
class FakeWebModel final : public WebViewProtocol {
 public:
  FakeWebModel() { pageTimer->setTime(5.0); }
  std::string signUpUrl() override {
    // Counting the reads lets a test prove that a refresh really ran, even when it changed nothing
    // that can be seen.
    ++addressReads;
    return address;
  }
  std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig() override { return config; }
  std::shared_ptr<ZorvanTimer> timer() override { return pageTimer; }
  void didFinishNavigation() override { journal.push_back("finished"); }
  void checkNavigation(const NavigationAction& action) override {
    journal.push_back("check " + (action.request ? action.request->url : std::string("none")));
  }

  std::string address = "https://sign.example.test/session/signup?device_id=&client_id=abc";
  int addressReads = 0;
  std::shared_ptr<FakeJsonConfig> config = std::make_shared<FakeJsonConfig>();
  std::shared_ptr<ZorvanTimer> pageTimer = std::make_shared<ZorvanTimer>();
  // Tests may add entries of their own, so that the order between their callbacks and the model's
  // calls can be checked.
  std::vector<std::string> journal;
};

// A screen holding the widget, with a flag whose changes refresh it.
class PageScreen final : public View {
 public:
  explicit PageScreen(std::shared_ptr<FakeWebModel> model) : model(std::move(model)) {}
  // Reading the flag here ties the screen to it. Every pass builds a new WebView value with a new
  // content controller, so keeping the page across refreshes is up to the widget and not to this
  // screen.
  Node body(const Environment& env) const override {
    return vstack(
        {text(flag() ? "on" : "off"), WebView(model, std::make_shared<platform::UserContentController>()).body(env)});
  }
  std::shared_ptr<FakeWebModel> model;
  platform::State<bool> flag{false};
};

class WebViewTest : public UiFixture {
 protected:
  // The model is moved into the screen, so after this call the fixture reaches it only through
  // screen_ and host_. The last test depends on that.
  std::shared_ptr<platform::WebView> show(std::shared_ptr<FakeWebModel> model) {
    screen_ = std::make_shared<PageScreen>(std::move(model));
    host_ = present(screen_);
    return ui::findWidget<platform::WebView>(*host_);
  }
  std::shared_ptr<PageScreen> screen_;
  std::shared_ptr<platform::HostingController> host_;
};

TEST_F(WebViewTest, MakesThePageViewWithItsScriptMessageNamesAndBackground) {
  auto model = std::make_shared<FakeWebModel>();
  auto web = show(model);
  ASSERT_TRUE(web);
  const auto& content = *web->configuration().userContentController;
  ASSERT_EQ(content.userScripts().size(), 1u);
  const auto& script = content.userScripts().front();
  // Pins the script's length apart from its text, because the next line compares the constant with
  // itself as installed and would not notice an edit to it.
  EXPECT_EQ(std::strlen(WebView::kViewportScript), 232u);
  EXPECT_EQ(script.source, WebView::kViewportScript);
  EXPECT_EQ(script.injectionTime, platform::UserScriptInjectionTime::atDocumentEnd);
  EXPECT_TRUE(script.forMainFrameOnly);
  EXPECT_EQ(
      content.scriptMessageHandlerNames(),
      (std::vector<std::string>{"sendLogs", "getGuestAuth", "getSocialAuth", "getLogout", "updateUser", "bindProvider",
                                "openLink", "getLatestAccountsAuth", "getDeleteLatestAccount", "restoreProducts"}));
  EXPECT_TRUE(web->navigationDelegate());
  EXPECT_TRUE(web->uiDelegate());
  EXPECT_FALSE(web->opaque);
  // Nothing is configured here, so this is the fallback colour, 2f2e4e in hex.
  EXPECT_EQ(web->backgroundColor, platform::ViewColor::rgb(0x2f / 255.0, 0x2e / 255.0, 0x4e / 255.0));
}

TEST_F(WebViewTest, TakesTheBackgroundFromConfiguration) {
  struct Case {
    const char* configured;
    platform::Color expected;
  };
  // Six digits are read in pairs: 76 is 118 and F8 is 248, with full alpha. The five-digit value
  // is not padded or rejected; it gives 1, 1 and 0 with an alpha of 1, each out of 255.
  const Case cases[] = {
      {"7676F8", {118 / 255.0, 118 / 255.0, 248 / 255.0, 1}},
      {"fffff", {1 / 255.0, 1 / 255.0, 0, 1 / 255.0}},  // another length: practically invisible
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    auto model = std::make_shared<FakeWebModel>();
    // Has to be set before the widget is shown, since the background is read from there.
    model->config->values["ZorvanWebAttributeColor"] = c.configured;
    auto web = show(model);
    EXPECT_EQ(web->backgroundColor->light(), c.expected);
    // Takes the page down so that the next row is presented from the game again.
    host_->dismiss(false);
  }
}

TEST_F(WebViewTest, LoadsThePageOnceAndAgainOnlyForANewAddress) {
  auto model = std::make_shared<FakeWebModel>();
  auto web = show(model);
  ASSERT_EQ(web->loadedRequests().size(), 1u);
  const auto& first = web->loadedRequests().front();
  EXPECT_EQ(first.url, model->address);
  EXPECT_EQ(first.timeoutInterval, 60);
  EXPECT_EQ(first.cachePolicy, platform::UrlRequestCachePolicy::useProtocolCachePolicy);

  // The first refresh leaves the address alone: the platform view has to be the same object and
  // still have a single request.
  screen_->flag.set(true);
  drainMain();
  EXPECT_EQ(ui::findWidget<platform::WebView>(*host_), web);
  EXPECT_GE(model->addressReads, 2) << "the refresh did run";
  EXPECT_EQ(web->loadedRequests().size(), 1u) << "a refresh must not reload the page";

  // The address is a plain string that nothing observes, so the new value only takes effect with
  // the refresh that the flag brings.
  model->address = "https://sign.example.test/session/signup?client_id=other";
  screen_->flag.set(false);
  drainMain();
  ASSERT_EQ(web->loadedRequests().size(), 2u);
  EXPECT_EQ(web->loadedRequests().back().url, model->address);
}

TEST_F(WebViewTest, AnAddressTheUrlTypeRejectsIsLoggedAndLoadsNothing) {
  auto model = std::make_shared<FakeWebModel>();
  // The unescaped spaces in the device name are what make this address unacceptable.
  model->address = "https://sign.example.test/session/signup?device_name=Linux / 6.1";
  auto web = show(model);
  EXPECT_TRUE(web->loadedRequests().empty());
  EXPECT_TRUE(log_->contains("Zorvan error: url tarvo auth uncorrected"));
  // The number of lines is kept because the message is already in the log; only a growing count
  // would show that it was reported again.
  const auto lines = log_->lines().size();
  screen_->flag.set(true);
  drainMain();
  EXPECT_EQ(log_->lines().size(), lines) << "the same address is not reported on every refresh";
}

TEST_F(WebViewTest, ReportsTheLoadingStatesToTheModel) {
  auto model = std::make_shared<FakeWebModel>();
  auto web = show(model);
  // The timer object exists from the start, but it must not be running before a page begins to
  // load.
  EXPECT_FALSE(model->pageTimer->timer());
  web->startProvisionalNavigation();
  ASSERT_TRUE(model->pageTimer->timer()) << "a page start starts the model's timer";
  EXPECT_TRUE(model->pageTimer->timer()->isValid());
  web->finishNavigation();
  EXPECT_EQ(model->journal, (std::vector<std::string>{"finished"}));
}

TEST_F(WebViewTest, OpensTappedLinksOutsideAndPassesEveryOtherNavigationOn) {
  auto model = std::make_shared<FakeWebModel>();
  auto web = show(model);
  // One row for each kind of navigation, with the expected decision, whether the model is told and
  // whether the address is opened outside. A tapped link is cancelled even without an address, and
  // then there is nothing to open.
  struct Case {
    NavigationType type;
    std::optional<std::string> url;
    NavigationActionPolicy policy;
    bool checked;
    bool opened;
  };
  const std::string page = "https://sign.example.test/blank?access_token=t";
  const Case cases[] = {
      {NavigationType::linkActivated, "https://help.example.test/faq", NavigationActionPolicy::cancel, false, true},
      {NavigationType::linkActivated, std::nullopt, NavigationActionPolicy::cancel, false, false},
      {NavigationType::formSubmitted, page, NavigationActionPolicy::allow, true, false},
      {NavigationType::backForward, page, NavigationActionPolicy::allow, true, false},
      {NavigationType::reload, page, NavigationActionPolicy::allow, true, false},
      {NavigationType::formResubmitted, page, NavigationActionPolicy::allow, true, false},
      {NavigationType::other, std::nullopt, NavigationActionPolicy::allow, true, false},
  };
  // The coordinator is called directly so that the test can supply its own decision handler and
  // write to the journal from inside it.
  auto coordinator = std::dynamic_pointer_cast<WebViewCoordinator>(web->navigationDelegate());
  ASSERT_TRUE(coordinator);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    model->journal.clear();
    // The opener keeps its list across the rows, so each row compares with the count from before
    // its call.
    const auto openedBefore = opener_->opened().size();
    NavigationAction action{c.type, c.url ? std::optional(platform::UrlRequest{*c.url}) : std::nullopt};
    coordinator->decidePolicyForNavigationAction(*web, action, [&](NavigationActionPolicy policy) {
      EXPECT_EQ(policy, c.policy);
      model->journal.push_back("decided");
    });
    std::vector<std::string> expected{"decided"};
    // The model's entry belongs after "decided"; with the two the other way round the comparison
    // fails.
    if (c.checked) expected.insert(expected.begin() + 1, "check " + c.url.value_or("none"));
    EXPECT_EQ(model->journal, expected) << "the navigation is allowed before the model sees it";
    EXPECT_EQ(opener_->opened().size(), openedBefore + (c.opened ? 1 : 0));
  }
  // Only the first row opened anything, so its address is still the last one.
  EXPECT_EQ(opener_->opened().back(), "https://help.example.test/faq");
  // The same rules once more through the host, where the decision also settles which page the web
  // view is on: the allowed form moves it to the page, and the cancelled link after it does not.
  EXPECT_EQ(ui::navigate(*host_, NavigationType::linkActivated, "https://x.test/"), NavigationActionPolicy::cancel);
  EXPECT_EQ(ui::navigate(*host_, NavigationType::formSubmitted, page), NavigationActionPolicy::allow);
  EXPECT_EQ(web->url(), page);
  EXPECT_EQ(ui::navigate(*host_, NavigationType::linkActivated, "https://x.test/"), NavigationActionPolicy::cancel);
  EXPECT_EQ(web->url(), page) << "after a tapped link the web view stays on its page";
}

TEST_F(WebViewTest, AcceptsAndIgnoresThePagesMessages) {
  auto model = std::make_shared<FakeWebModel>();
  auto web = show(model);
  auto& content = *web->configuration().userContentController;
  const auto lines = log_->lines().size();
  // A registered name is accepted with or without a body, and neither the log nor the model's
  // journal may show a trace of it.
  EXPECT_TRUE(content.postMessage("getGuestAuth", Value{{"any", 1}}));
  EXPECT_TRUE(content.postMessage("restoreProducts"));
  EXPECT_FALSE(content.postMessage("deleteEverything")) << "a name without a handler cannot be posted";
  EXPECT_EQ(log_->lines().size(), lines);
  EXPECT_TRUE(model->journal.empty());
}

TEST_F(WebViewTest, ADismissedPageLetsItsModelGo) {
  auto model = std::make_shared<FakeWebModel>();
  std::weak_ptr<FakeWebModel> weak = model;
  // Moved rather than copied, so that the test itself keeps nothing but the weak pointer. The web
  // view that show returns is dropped at once for the same reason.
  show(std::move(model));
  screen_.reset();
  host_->dismiss(false);
  host_.reset();
  // Work still waiting on the main queue could hold a last reference, so it runs before the check.
  drainMain();
  EXPECT_TRUE(weak.expired()) << "the widget, its coordinator and its content controller must not keep each other";
}

}  // namespace
}  // namespace zorvan::testing
