#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include <functional>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "core/settings/ServiceAddresses.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/application/OpenURLContext.h"
#include "platform/application/UrlOpener.h"
#include "platform/network/Reachability.h"
#include "platform/signin/OAuthSecrets.h"
#include "platform/signin/RedirectParameters.h"
#include "platform/ui/ApplicationScenes.h"
#include "support/facade/FacadeFixture.h"
#include "support/facade/RecordingRouter.h"
#include "support/signin/BrowserUrlOpener.h"

namespace zorvan {
namespace {

// Answers travel through the loopback services; a loaded machine can be slow.
constexpr auto kAnswerBound = std::chrono::seconds(30);

using ::testing::ElementsAre;
using testing::FacadeFixture;

const std::string kSignIn = "/account-dev/api/auth/signin";
const std::string kVkExchange = "/vk/oauth2/auth";
const char* const kVkSecret = "vk-client-secret-value";

// One provider as the game configures it and the emulator plays it.
struct Provider {
  const char* name;
  ZorvanSNType kind;
  Value config;  // the game's Info.plist keys that enable it
  std::function<emulator::SignInProviderService&(emulator::Emulator&)> service;
  std::string providerValue;  // "provider" of the social exchange
  // The game's error code for each page outcome: refuse, cancel, error, wrong state, no token.
  std::int64_t refused, cancelled, failed, wrongState, noToken;
};

const std::vector<Provider>& providers() {
  static const std::vector<Provider> all = {
      {"OK", ZorvanSNType::ok,
       Value{{"OdnoklassnikiAppID", emulator::OkProviderService::kAppId}, {"OdnoklassnikiAppKey", "ok-key"}},
       [](emulator::Emulator& e) -> emulator::SignInProviderService& { return e.ok(); }, "odnoklassniki",
       -1, -1, -1, 7, 7},
      {"Yandex", ZorvanSNType::yandex, Value{{"ZorvanYandexClientID", emulator::YandexProviderService::kClientId}},
       [](emulator::Emulator& e) -> emulator::SignInProviderService& { return e.yandex(); }, "yandex",
       3, 3, 3, 3, 3},
      {"Facebook", ZorvanSNType::facebook,
       Value{{"ZorvanFacebookEnabled", true}, {"FacebookAppID", emulator::FacebookProviderService::kAppId}},
       [](emulator::Emulator& e) -> emulator::SignInProviderService& { return e.facebook(); }, "facebook",
       10, 10, 1, 2, 12},
      {"VK", ZorvanSNType::vk, Value{{"VKAppID", emulator::VkProviderService::kAppId}, {"VKClientSecret", kVkSecret}},
       [](emulator::Emulator& e) -> emulator::SignInProviderService& { return e.vk(); },
       std::string("vkontakte:") + emulator::VkProviderService::kAppId, 10, 10, 8, 2, 4},
      {"Apple", ZorvanSNType::apple, Value::object(),
       [](emulator::Emulator& e) -> emulator::SignInProviderService& { return e.apple(); }, "apple",
       10, 10, 10, 10, 12},
  };
  return all;
}

class ProviderSignInTest : public FacadeFixture {
 protected:
  void SetUp() override {
    FacadeFixture::SetUp();
    browser_ = std::make_shared<testing::BrowserUrlOpener>();
    platform::setUrlOpener(browser_);
  }
  void TearDown() override {
    expectNoSecretInTheLog();
    platform::ApplicationScenes::shared().reset();
    platform::setReachabilityOverride(std::nullopt);
    platform::setUrlOpener(nullptr);
    FacadeFixture::TearDown();
  }

  void start(const Provider& p, bool withWindow = true) {
    // The game's key window, which the Apple sheet is presented from.
    if (withWindow) {
      auto scene = std::make_shared<platform::WindowScene>("game-scene");
      auto window = std::make_shared<platform::Window>();
      scene->addWindow(window);
      platform::ApplicationScenes::shared().connect(scene);
      window->makeKeyAndVisible();
    }
    auto info = gameInfo();
    info["ZorvanLicenseAgreementEnabled"] = false;
    info.update(p.config);
    startFacade(info);
    auto router = std::dynamic_pointer_cast<testing::RecordingRouter>(container_->resolve<ZorvanRouterProtocol>());
    router->setRootViewController(std::make_shared<platform::ViewController>());
    ASSERT_TRUE(launch());
    ASSERT_TRUE(initializeAndWait());
    drainMain();
    timeline_->clear();
  }
  std::shared_ptr<ZorvanAuthorizeServiceProtocol> auth() { return container_->resolve<ZorvanAuthorizeServiceProtocol>(); }
  bool waitForGame(const std::string& prefix) {
    return runUntil([&] { return !timeline_->withPrefix(prefix).empty(); }, kAnswerBound);
  }
  std::vector<Value> exchanges() {
    std::vector<Value> out;
    for (auto& r : emulator_->requests()) {
      if (r.path == kSignIn) out.push_back(Value::parse(r.body, nullptr, false));
    }
    return out;
  }
  // The form bodies the VK token endpoint received.
  std::vector<emulator::Request> vkExchanges() {
    std::vector<emulator::Request> out;
    for (auto& r : emulator_->requests()) {
      if (r.path != kVkExchange) continue;
      emulator::Request form;
      form.query = r.body;
      out.push_back(form);
    }
    return out;
  }
  // Everything a sign-in handled that must never reach a log line.
  void expectNoSecretInTheLog() {
    std::vector<std::string> secrets;
    for (const auto& url : browser_->handedToGame()) {
      for (const char* key : {"access_token=", "code=", "id_token=", "session_secret_key="}) {
        auto at = url.find(key);
        if (at == std::string::npos) continue;
        at += std::string(key).size();
        secrets.push_back(url.substr(at, url.find('&', at) - at));
      }
    }
    if (auto token = ZorvanSDK::getToken(); token && token->accessToken()) secrets.push_back(*token->accessToken());
    secrets.push_back(kVkSecret);
    for (const auto& form : vkExchanges()) {
      for (const char* key : {"code", "code_verifier"}) secrets.push_back(form.queryItem(key).value_or(""));
    }
    for (const auto& line : timeline_->withPrefix("log ")) {
      for (const auto& secret : secrets) {
        if (secret.size() >= 6) {
          EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
      }
    }
  }

  std::shared_ptr<testing::BrowserUrlOpener> browser_;
};

TEST_F(ProviderSignInTest, EachProviderSignsInThroughTheBrowserAndTheTokenExchange) {
  for (const auto& p : providers()) {
    SCOPED_TRACE(p.name);
    start(p);
    auth()->auth(p.kind);
    ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
    drainMain();

    const auto token = ZorvanSDK::getToken();
    ASSERT_TRUE(token && token->accessToken());
    EXPECT_EQ(timeline_->firstOutOfOrder({
                  "http POST " + serviceAddresses().accountDev + "auth/signin",
                  "game.zorvanOnAuthorizeWithResult " + *token->accessToken(),
                  "http GET " + serviceAddresses().accountDev + "auth/user_game",
                  "storage saveTokenToDefaults token",
                  "game.zorvanOnGetAccountWithResult " + std::to_string(ZorvanSDK::getAccountData()->userGameId()),
              }),
              std::nullopt);
    EXPECT_THAT(browser_->handedToGame(), ::testing::SizeIs(1));
    const auto sent = exchanges();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["grant_type"], "social");
    EXPECT_EQ(sent[0]["provider"], p.providerValue);
    EXPECT_EQ(sent[0]["is_binding"], false);
    EXPECT_EQ(sent[0]["client_id"], kClientId);
    EXPECT_TRUE(p.service(*emulator_).issued(sent[0]["token"].get<std::string>()));
    EXPECT_FALSE(ZorvanSDK::getAccountData()->isGuest());
    TearDown();
    SetUp();
  }
}

TEST_F(ProviderSignInTest, AGuestLinksAProviderAccountAndKeepsItsProgress) {
  for (const auto& p : providers()) {
    SCOPED_TRACE(p.name);
    start(p);
    auth()->auth(ZorvanSNType::guest);
    ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
    const auto guestId = ZorvanSDK::getAccountData()->userGameId();
    timeline_->clear();
    auth()->auth(p.kind);
    ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
    EXPECT_EQ(exchanges().back()["is_binding"], true);
    EXPECT_EQ(ZorvanSDK::getAccountData()->userGameId(), guestId);
    EXPECT_FALSE(ZorvanSDK::getAccountData()->isGuest());
    TearDown();
    SetUp();
  }
}

TEST_F(ProviderSignInTest, EveryFailureEndsInOneCompletionAndLeavesThePreviousSession) {
  struct Case {
    const char* name;
    std::function<void(emulator::Emulator&, emulator::SignInProviderService&)> arrange;
    std::function<std::optional<std::int64_t>(const Provider&)> code;  // none: the attention screen
  };
  const std::vector<Case> cases = {
      {"refused", [](auto&, auto& s) { s.setOutcome(emulator::SignInOutcome::refuse); },
       [](const Provider& p) { return p.refused; }},
      {"cancelled", [](auto&, auto& s) { s.setOutcome(emulator::SignInOutcome::cancel); },
       [](const Provider& p) { return p.cancelled; }},
      {"provider error", [](auto&, auto& s) { s.setOutcome(emulator::SignInOutcome::error); },
       [](const Provider& p) { return p.failed; }},
      {"wrong state", [](auto&, auto& s) { s.setOutcome(emulator::SignInOutcome::wrongState); },
       [](const Provider& p) { return p.wrongState; }},
      {"no token", [](auto&, auto& s) { s.setOutcome(emulator::SignInOutcome::noToken); },
       [](const Provider& p) { return p.noToken; }},
      {"banned", [](auto& e, auto&) { e.setFault(kSignIn, emulator::Fault::error(403, 20840, "banned")); },
       [](const Provider&) { return std::nullopt; }},
      {"social busied", [](auto& e, auto&) { e.setFault(kSignIn, emulator::Fault::error(400, 2022790, "busy")); },
       [](const Provider&) { return std::nullopt; }},
      {"account 4xx", [](auto& e, auto&) { e.setFault(kSignIn, emulator::Fault::error(400, 400, "bad")); },
       [](const Provider&) { return 400; }},
      {"account 5xx", [](auto& e, auto&) { e.setFault(kSignIn, emulator::Fault::error(503, 503, "down")); },
       [](const Provider&) { return 503; }},
      {"malformed answer", [](auto& e, auto&) { e.setFault(kSignIn, emulator::Fault::malformedBody()); },
       [](const Provider&) { return 2; }},
      {"connection reset", [](auto& e, auto&) { e.setFault(kSignIn, emulator::Fault::droppedConnection()); },
       [](const Provider&) { return -1; }},
      {"no session in the answer", [](auto& e, auto&) { e.setFault(kSignIn, emulator::Fault::answer(200, "{}")); },
       [](const Provider&) { return 12; }},
      {"offline", [](auto&, auto&) { platform::setReachabilityOverride(false); },
       [](const Provider&) { return 9; }},
  };
  for (const auto& p : providers()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p.name) + ": " + c.name);
      start(p);
      container_->resolve<ZorvanStorageDataProtocol>()->saveTokenToDefaults(ZorvanToken("kept", 0, 0));
      timeline_->clear();
      c.arrange(*emulator_, p.service(*emulator_));
      auth()->auth(p.kind);
      const auto code = c.code(p);
      if (code) {
        ASSERT_TRUE(waitForGame("game.zorvanOnAuthorizeWithResult"));
      } else {
        ASSERT_TRUE(runUntil([&] { return timeline_->contains("router showAttentionAuthView"); }, kAnswerBound));
      }
      // Whatever else arrives late would show here.
      runUntil([] { return false; }, std::chrono::milliseconds(100));
      drainMain();
      // (Every opened link also reaches the game as an invite; only the sign-in callbacks count here.)
      if (code) {
        EXPECT_THAT(timeline_->withPrefix("game.zorvanOnAuthorizeWithResult"),
                    ElementsAre("game.zorvanOnAuthorizeWithResult error " + std::to_string(*code)));
      } else {
        EXPECT_TRUE(timeline_->withPrefix("game.zorvanOnAuthorizeWithResult").empty());
      }
      EXPECT_TRUE(timeline_->withPrefix("game.zorvanOnGetAccountWithResult").empty());
      EXPECT_TRUE(timeline_->withPrefix("storage saveTokenToDefaults").empty());
      EXPECT_TRUE(timeline_->withPrefix("storage saveAccountDataToDefaults").empty());
      EXPECT_EQ(ZorvanSDK::getToken()->accessToken(), "kept");
      TearDown();
      SetUp();
    }
  }
}

TEST_F(ProviderSignInTest, AnOpenedLinkOutsideAnAttemptIsIgnored) {
  for (const auto& p : providers()) {
    SCOPED_TRACE(p.name);
    start(p);
    auth()->auth(p.kind);
    ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
    const auto redirect = browser_->handedToGame().at(0);
    timeline_->clear();
    emulator_->clearRequests();
    // The same redirect again: no attempt waits for it.
    ZorvanSDK::sceneOpenUrl({platform::OpenURLContext{*platform::Url::parse(redirect), std::nullopt}});
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    drainMain();
    EXPECT_TRUE(exchanges().empty());
    EXPECT_TRUE(timeline_->withPrefix("game.zorvanOnAuthorizeWithResult").empty());
    TearDown();
    SetUp();
  }
}

TEST_F(ProviderSignInTest, VkProvesTheCodeWithTheVerifierOfItsChallengeAndNeverSendsTheSecret) {
  const auto& vk = providers()[3];
  start(vk);
  auth()->auth(vk.kind);
  ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
  ASSERT_EQ(browser_->opened().size(), 1u);
  const std::string page = browser_->opened()[0];
  auto query = platform::redirectParameters(page);
  EXPECT_EQ(query["response_type"], "code");
  EXPECT_EQ(query["code_challenge_method"], "s256");
  EXPECT_EQ(query["prompt"], "login");
  EXPECT_EQ(query.count("scope"), 0u);
  const auto sent = vkExchanges();
  ASSERT_EQ(sent.size(), 1u);
  const auto verifier = sent[0].queryItem("code_verifier").value_or("");
  EXPECT_GE(verifier.size(), 43u);
  EXPECT_EQ(platform::pkceChallengeS256(verifier), query["code_challenge"]);
  EXPECT_EQ(sent[0].queryItem("state"), query["state"]);
  EXPECT_EQ(emulator_->vk().refusedExchanges(), 0);
  for (const auto& r : emulator_->requests()) {
    EXPECT_EQ(r.target.find(kVkSecret), std::string::npos) << r.target;
    EXPECT_EQ(r.body.find(kVkSecret), std::string::npos) << r.path;
  }
  // Signing out of the library ends the VK session at the provider too.
  ZorvanSDK::logout();
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("log Zorvan VK SDK logout success"); }, kAnswerBound))
      << ::testing::PrintToString(timeline_->withPrefix("log "));
  EXPECT_FALSE(emulator_->vk().issued(sent.empty() ? "" : exchanges().back()["token"].get<std::string>()));
}

TEST_F(ProviderSignInTest, AnUnconfiguredVkClientAndAnAppleSheetWithoutWindowEachFailOnce) {
  const struct {
    const char* name;
    const Provider& provider;
    Value config;
    bool window;
    std::int64_t code;
  } cases[] = {
      {"VK without its secret", providers()[3], Value{{"VKAppID", emulator::VkProviderService::kAppId}}, true, 6},
      {"Apple without a key window", providers()[4], Value::object(), false, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Provider p = c.provider;
    p.config = c.config;
    start(p, c.window);
    auth()->auth(p.kind);
    ASSERT_TRUE(waitForGame("game.zorvanOnAuthorizeWithResult"));
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_THAT(timeline_->withPrefix("game.zorvanOnAuthorizeWithResult"),
                ElementsAre("game.zorvanOnAuthorizeWithResult error " + std::to_string(c.code)));
    EXPECT_TRUE(browser_->opened().empty());
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace zorvan
