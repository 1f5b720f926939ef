/*
 * Drives social sign-in from the public SDK down to emulated providers, with a scripted browser
 * between them. A test starts the facade with one provider's configuration and calls auth(); the
 * browser opens the provider's page and hands the redirect back to the game, and the SDK exchanges
 * the token at the account service. What happened is read from the timeline, the emulator's
 * request list and the browser's record. Tests that loop over providers or cases call TearDown and
 * SetUp by hand between rounds, so whatever a round changes must be undone there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include <algorithm>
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
// Has to stay at least six characters long, because the log check skips shorter values.
const char* const kVkSecret = "vk-client-secret-value";

// One provider as the game configures it and the emulator plays it.
struct Provider {
  const char* name;
  ZorvanSNType kind;
  // Merged over the game's common keys by start().
  Value config;  // the game's Info.plist keys that enable it
  // Takes the emulator as an argument, so the static table is not tied to the emulator of one
  // test.
  std::function<emulator::SignInProviderService&(emulator::Emulator&)> service;
  std::string providerValue;  // "provider" of the social exchange
  // The game's error code for each page outcome: refuse, cancel, error, no token. (A redirect with
  // another state is no outcome: the attempt waits on.)
  std::int64_t refused, cancelled, failed, noToken;
};

// Tests pick entries by position: 0 is OK, 1 Yandex, 2 Facebook, 3 VK and 4 Apple. Add new
// providers at the end, or those tests will run against the wrong one. The table is static, so
// references to its entries stay valid for the whole run.
const std::vector<Provider>& providers() {
  // The four numbers closing an entry are the refused, cancelled, failed and noToken codes in that
  // order. Facebook's 10, 10, 1, 12 means that a refusal and a cancel both give 10, an error 1 and
  // a missing token 12.
  static const std::vector<Provider> all = {
      {"OK", ZorvanSNType::ok,
       Value{{"OdnoklassnikiAppID", emulator::OkProviderService::kAppId}, {"OdnoklassnikiAppKey", "ok-key"}},
       [](emulator::Emulator& e) -> emulator::SignInProviderService& { return e.ok(); }, "odnoklassniki",
       -1, -1, -1, 7},
      {"Yandex", ZorvanSNType::yandex, Value{{"ZorvanYandexClientID", emulator::YandexProviderService::kClientId}},
       [](emulator::Emulator& e) -> emulator::SignInProviderService& { return e.yandex(); }, "yandex",
       3, 3, 3, 3},
      {"Facebook", ZorvanSNType::facebook,
       Value{{"ZorvanFacebookEnabled", true}, {"FacebookAppID", emulator::FacebookProviderService::kAppId}},
       [](emulator::Emulator& e) -> emulator::SignInProviderService& { return e.facebook(); }, "facebook",
       10, 10, 1, 12},
      {"VK", ZorvanSNType::vk, Value{{"VKAppID", emulator::VkProviderService::kAppId}, {"VKClientSecret", kVkSecret}},
       [](emulator::Emulator& e) -> emulator::SignInProviderService& { return e.vk(); },
       std::string("vkontakte:") + emulator::VkProviderService::kAppId, 10, 10, 8, 4},
      {"Apple", ZorvanSNType::apple,
       Value{{"AppleServicesID", emulator::AppleProviderService::kServicesId},
             {"AppleRedirectURI", emulator::AppleProviderService::kRelayAddress}},
       [](emulator::Emulator& e) -> emulator::SignInProviderService& { return e.apple(); }, "apple",
       10, 10, 10, 12},
  };
  return all;
}

class ProviderSignInTest : public FacadeFixture {
 protected:
  void SetUp() override {
    FacadeFixture::SetUp();
    // A new browser for each round, so the counts of opened pages and handed redirects start from
    // zero.
    browser_ = std::make_shared<testing::BrowserUrlOpener>();
    // The game's own site, where Apple posts its answer, is played by the emulator.
    browser_->addSite(std::string("https://") + emulator::AppleProviderService::kSiteDomain,
                      emulator::AppleProviderService::siteAddress(emulator_->baseUrl()));
    platform::setUrlOpener(browser_);
  }
  void TearDown() override {
    // Comes first, while the timeline, the browser and the emulator still hold what this round
    // handled. This way every test here also checks the log.
    expectNoSecretInTheLog();
    platform::ApplicationScenes::shared().reset();
    // Undoes the offline case, which would otherwise carry over into the next round.
    platform::setReachabilityOverride(std::nullopt);
    platform::setUrlOpener(nullptr);
    FacadeFixture::TearDown();
  }

  // Brings the SDK to the point where a sign-in can begin. Without a window no scene is connected,
  // which is how a test gets an Apple sheet with nothing to be presented from.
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
    // Applied last, so a provider's key wins over the same key in the common configuration.
    info.update(p.config);
    startFacade(info);
    auto router = std::dynamic_pointer_cast<testing::RecordingRouter>(container_->resolve<ZorvanRouterProtocol>());
    router->setRootViewController(std::make_shared<platform::ViewController>());
    ASSERT_TRUE(launch());
    ASSERT_TRUE(initializeAndWait());
    drainMain();
    // Drops the start-up lines, so that later searches see only what the sign-in caused.
    timeline_->clear();
  }
  std::shared_ptr<ZorvanAuthorizeServiceProtocol> auth() { return container_->resolve<ZorvanAuthorizeServiceProtocol>(); }
  // Returns at the first line with the prefix, even one that was there before the call. To wait
  // for a second such line, clear the timeline first.
  bool waitForGame(const std::string& prefix) {
    return runUntil([&] { return !timeline_->withPrefix(prefix).empty(); }, kAnswerBound);
  }
  // Bodies of the requests to the account service's sign-in path, in the order received. Parsing
  // is told not to throw: a body that is not JSON gives a discarded value and still counts as an
  // exchange.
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
      // The form body is put in the place of a query string, because both share the same
      // key=value&key=value form and queryItem() can then read the fields.
      emulator::Request form;
      form.query = r.body;
      out.push_back(form);
    }
    return out;
  }
  // Everything a sign-in handled that must never reach a log line.
  void expectNoSecretInTheLog() {
    // Collects the secrets from three places: the redirects the browser handed over, the SDK's
    // current token and the VK exchanges. Then it looks for them in the log lines.
    std::vector<std::string> secrets;
    for (const auto& url : browser_->handedToGame()) {
      for (const char* key : {"access_token=", "code=", "id_token=", "session_secret_key="}) {
        auto at = url.find(key);
        if (at == std::string::npos) continue;
        at += std::string(key).size();
        // Takes the value up to the next ampersand: "code=abc123&state=x" gives abc123. With no
        // ampersand left, the length becomes huge and substr stops at the end of the address.
        secrets.push_back(url.substr(at, url.find('&', at) - at));
      }
    }
    // After a failed sign-in there may be no token at all, so both the token and its access token
    // are checked first.
    if (auto token = ZorvanSDK::getToken(); token && token->accessToken()) secrets.push_back(*token->accessToken());
    secrets.push_back(kVkSecret);
    for (const auto& form : vkExchanges()) {
      for (const char* key : {"code", "code_verifier"}) secrets.push_back(form.queryItem(key).value_or(""));
    }
    for (const auto& line : timeline_->withPrefix("log ")) {
      for (const auto& secret : secrets) {
        // Short values would match ordinary text by chance. An empty one, which value_or gives for
        // a missing field, would be found in every line.
        if (secret.size() >= 6) {
          EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
      }
    }
  }

  // The n-th page the browser was asked to open (from 0), once it has been.
  std::string openedPage(std::size_t n) {
    // A count above n is needed, so openedPage(1) waits for two pages. On a timeout the
    // expectation fails and an empty string is returned in place of an access past the end.
    EXPECT_TRUE(runUntil([&] { return browser_->opened().size() > n; }, kAnswerBound));
    const auto opened = browser_->opened();
    return opened.size() > n ? opened[n] : std::string();
  }
  // Where the provider's answer to that page reaches the game.
  static std::string answerAddress(const Provider& p, const std::string& page) {
    // Apple's page names the relay on the game's site as its redirect_uri, not an address of the
    // game. The relay then opens the game at kRelayedTo. For the other providers the redirect_uri
    // itself leads to the game.
    if (p.kind == ZorvanSNType::apple) return emulator::AppleProviderService::kRelayedTo;
    return std::string(platform::addressPart(platform::redirectParameters(page)["redirect_uri"]));
  }
  // Another application opens the game's URL scheme.
  void openInGame(const std::string& url) {
    // The address must parse, since the result is dereferenced directly. Draining the main queue
    // afterwards lets the SDK handle the link before the caller checks anything.
    ZorvanSDK::sceneOpenUrl({platform::OpenURLContext{*platform::Url::parse(url), std::nullopt}});
    drainMain();
  }
  // What the game was told about sign-ins since the timeline was last cleared, successes and
  // errors alike.
  std::vector<std::string> signInResults() { return timeline_->withPrefix("game.zorvanOnAuthorizeWithResult"); }

  std::shared_ptr<testing::BrowserUrlOpener> browser_;
};

// The whole path for a player without an earlier session.
TEST_F(ProviderSignInTest, EachProviderSignsInThroughTheBrowserAndTheTokenExchange) {
  for (const auto& p : providers()) {
    SCOPED_TRACE(p.name);
    start(p);
    auth()->auth(p.kind);
    ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
    drainMain();

    const auto token = ZorvanSDK::getToken();
    ASSERT_TRUE(token && token->accessToken());
    // The result is empty when the lines occur in this order. The game hears of the sign-in before
    // the account is fetched, and the token is stored only after the account request.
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
    // There was no guest session to link, so this is a plain sign-in. The guest test below expects
    // true.
    EXPECT_EQ(sent[0]["is_binding"], false);
    EXPECT_EQ(sent[0]["client_id"], kClientId);
    // Proves that the token sent on is one the provider's emulator gave out, not just some
    // non-empty text.
    EXPECT_TRUE(p.service(*emulator_).issued(sent[0]["token"].get<std::string>()));
    EXPECT_FALSE(ZorvanSDK::getAccountData()->isGuest());
    // Gives the next provider a fresh fixture. The set-up after the last round is paired with the
    // tear-down the test framework runs itself.
    TearDown();
    SetUp();
  }
}

// The guest's game ID must survive the link, while the account stops being a guest.
TEST_F(ProviderSignInTest, AGuestLinksAProviderAccountAndKeepsItsProgress) {
  for (const auto& p : providers()) {
    SCOPED_TRACE(p.name);
    start(p);
    auth()->auth(ZorvanSNType::guest);
    ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
    const auto guestId = ZorvanSDK::getAccountData()->userGameId();
    // Without this the wait below would be satisfied at once by the guest's own account line.
    timeline_->clear();
    auth()->auth(p.kind);
    ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
    // The latest exchange is the provider's, whatever the guest sign-in sent before it.
    EXPECT_EQ(exchanges().back()["is_binding"], true);
    EXPECT_EQ(ZorvanSDK::getAccountData()->userGameId(), guestId);
    EXPECT_FALSE(ZorvanSDK::getAccountData()->isGuest());
    TearDown();
    SetUp();
  }
}

// Runs 13 failures against five providers, 65 rounds in all. Every round expects one visible
// ending, either an error code or the attention screen, and a stored session that is left as it
// was.
TEST_F(ProviderSignInTest, EveryFailureEndsInOneCompletionAndLeavesThePreviousSession) {
  struct Case {
    const char* name;
    // Gets both the emulator and the provider's service: page outcomes are set on the service,
    // account faults on the emulator's sign-in path.
    std::function<void(emulator::Emulator&, emulator::SignInProviderService&)> arrange;
    std::function<std::optional<std::int64_t>(const Provider&)> code;  // none: the attention screen
  };
  // The first five cases happen on the provider's page, so their codes come from the provider
  // table. In the others the expected ending is the same for every provider. HTTP status 400 alone
  // does not decide it: with 2022790 the attention screen appears, with 400 the game gets error
  // 400.
  const std::vector<Case> cases = {
      {"refused", [](auto&, auto& s) { s.setOutcome(emulator::SignInOutcome::refuse); },
       [](const Provider& p) { return p.refused; }},
      {"cancelled", [](auto&, auto& s) { s.setOutcome(emulator::SignInOutcome::cancel); },
       [](const Provider& p) { return p.cancelled; }},
      {"cancelled in the dialog", [](auto&, auto& s) { s.setOutcome(emulator::SignInOutcome::closeDialog); },
       [](const Provider& p) { return p.cancelled; }},
      {"provider error", [](auto&, auto& s) { s.setOutcome(emulator::SignInOutcome::error); },
       [](const Provider& p) { return p.failed; }},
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
      // Stands for the previous session. It is saved before the timeline is cleared, so this save
      // is not mistaken for one made by the failed sign-in.
      container_->resolve<ZorvanStorageDataProtocol>()->saveTokenToDefaults(ZorvanToken("kept", 0, 0));
      timeline_->clear();
      // Arranged only after start(), so that the fault or the lost connection hits the sign-in and
      // not the launch.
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
        // ElementsAre with one element also fails on a second callback, which is what makes this a
        // check for exactly one completion.
        EXPECT_THAT(timeline_->withPrefix("game.zorvanOnAuthorizeWithResult"),
                    ElementsAre("game.zorvanOnAuthorizeWithResult error " + std::to_string(*code)));
      } else {
        EXPECT_TRUE(timeline_->withPrefix("game.zorvanOnAuthorizeWithResult").empty());
      }
      EXPECT_TRUE(timeline_->withPrefix("game.zorvanOnGetAccountWithResult").empty());
      EXPECT_TRUE(timeline_->withPrefix("storage saveTokenToDefaults").empty());
      EXPECT_TRUE(timeline_->withPrefix("storage saveAccountDataToDefaults").empty());
      // The failed attempt must neither replace nor clear the session.
      EXPECT_EQ(ZorvanSDK::getToken()->accessToken(), "kept");
      TearDown();
      SetUp();
    }
  }
}

// A redirect is taken only while an attempt waits for it, even when it is genuine.
TEST_F(ProviderSignInTest, AnOpenedLinkOutsideAnAttemptIsIgnored) {
  for (const auto& p : providers()) {
    SCOPED_TRACE(p.name);
    start(p);
    auth()->auth(p.kind);
    ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
    // This redirect completed the sign-in a moment ago, so its address and state were right. Only
    // the missing attempt can be the reason it is ignored now.
    const auto redirect = browser_->handedToGame().at(0);
    timeline_->clear();
    // Removes the first exchange, so that an empty list below means the replay sent none.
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

// Follows the proof key from the page's address to the token exchange, then checks that the
// configured secret stayed on the device.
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
  // A missing verifier becomes an empty string and fails the length check. 43 characters is the
  // shortest verifier PKCE allows.
  const auto verifier = sent[0].queryItem("code_verifier").value_or("");
  EXPECT_GE(verifier.size(), 43u);
  // Hashing the verifier again must give the challenge sent with the page, which ties the exchange
  // to this very attempt.
  EXPECT_EQ(platform::pkceChallengeS256(verifier), query["code_challenge"]);
  // The left side is an optional, so a missing state also fails the comparison.
  EXPECT_EQ(sent[0].queryItem("state"), query["state"]);
  EXPECT_EQ(emulator_->vk().refusedExchanges(), 0);
  // Looks at every request the emulator got, in both the address and the body, not only those
  // meant for VK.
  for (const auto& r : emulator_->requests()) {
    EXPECT_EQ(r.target.find(kVkSecret), std::string::npos) << r.target;
    EXPECT_EQ(r.body.find(kVkSecret), std::string::npos) << r.path;
  }
  // Signing out of the library ends the VK session at the provider too.
  ZorvanSDK::logout();
  // The provider's sign-out finishes some time after logout() returns, so its log line is awaited
  // before the token is checked. On a timeout the log lines are printed.
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("log Zorvan VK SDK logout success"); }, kAnswerBound))
      << ::testing::PrintToString(timeline_->withPrefix("log "));
  // The token sent in the last exchange must no longer be valid at the provider.
  EXPECT_FALSE(emulator_->vk().issued(sent.empty() ? "" : exchanges().back()["token"].get<std::string>()));
}

// Configuration and window problems are found before the browser is involved: one error reaches
// the game and no page is opened.
TEST_F(ProviderSignInTest, AnUnconfiguredVkClientAndAnAppleSheetWithoutWindowEachFailOnce) {
  const struct {
    const char* name;
    const Provider& provider;
    // Replaces the provider's keys entirely, so a key left out here is really missing from the
    // configuration.
    Value config;
    // False only for the row in which Apple's sheet has no window to be presented from; its
    // configuration is complete.
    bool window;
    std::int64_t code;
  } cases[] = {
      {"VK without its secret", providers()[3], Value{{"VKAppID", emulator::VkProviderService::kAppId}}, true, 6},
      {"Apple without a key window", providers()[4], providers()[4].config, false, 10},
      {"Apple without a Services ID", providers()[4],
       Value{{"AppleRedirectURI", emulator::AppleProviderService::kRelayAddress}}, true, 10},
      {"Apple with a custom-scheme redirect", providers()[4],
       Value{{"AppleServicesID", emulator::AppleProviderService::kServicesId},
             {"AppleRedirectURI", "com.example.demo://apple-sign-in"}}, true, 10},
      {"Apple with a plain http redirect", providers()[4],
       Value{{"AppleServicesID", emulator::AppleProviderService::kServicesId},
             {"AppleRedirectURI", "http://games.example/apple-relay"}}, true, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Provider p = c.provider;
    p.config = c.config;
    start(p, c.window);
    auth()->auth(p.kind);
    ASSERT_TRUE(waitForGame("game.zorvanOnAuthorizeWithResult"));
    // The condition is never true, so this runs the loop for the full 100 ms and gives a second
    // error time to show up.
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_THAT(timeline_->withPrefix("game.zorvanOnAuthorizeWithResult"),
                ElementsAre("game.zorvanOnAuthorizeWithResult error " + std::to_string(c.code)));
    EXPECT_TRUE(browser_->opened().empty());
    TearDown();
    SetUp();
  }
}

// Apple's answer takes one step more than the others: it is posted to the game's site, and the
// page there opens the game.
TEST_F(ProviderSignInTest, AppleSignsInWithTheServicesIdThroughTheFormPostAndTheGamesRelay) {
  const auto& apple = providers()[4];
  start(apple);
  auth()->auth(apple.kind);
  ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
  auto query = platform::redirectParameters(openedPage(0));
  EXPECT_EQ(query["client_id"], emulator::AppleProviderService::kServicesId);
  EXPECT_EQ(query["redirect_uri"], emulator::AppleProviderService::kRelayAddress);
  EXPECT_EQ(query["response_type"], "code id_token");
  EXPECT_EQ(query["response_mode"], "form_post");
  EXPECT_EQ(query["scope"], "name email");
  EXPECT_FALSE(query["nonce"].empty());
  // Apple posted its answer to the game's site, whose relay page opened the game with it.
  int relayed = 0;
  // The comparison adds 1 for each matching request and 0 for the others.
  for (const auto& r : emulator_->requests()) relayed += r.method == "POST" && r.path == "/game-site/apple-relay";
  EXPECT_EQ(relayed, 1);
  ASSERT_EQ(browser_->handedToGame().size(), 1u);
  const auto handed = platform::redirectParameters(browser_->handedToGame()[0]);
  EXPECT_EQ(platform::addressPart(browser_->handedToGame()[0]), emulator::AppleProviderService::kRelayedTo);
  // The state has to come through both the form post and the relay unchanged, or the game could
  // not match the answer to its attempt.
  EXPECT_EQ(handed.at("state"), query["state"]);
  EXPECT_EQ(handed.count("user"), 1u);  // the first authorisation carries the name and e-mail
  EXPECT_EQ(exchanges().size(), 1u);
}

// Forged redirects go to the right address while an attempt is open. They must change nothing, and
// the genuine answer must still complete the sign-in.
TEST_F(ProviderSignInTest, ARedirectWithoutTheAttemptsStateIsIgnoredAndTheRealOneCompletesIt) {
  const struct {
    const char* name;
    // Values may sit in the query, the fragment or both. The first row fills both, so it offers a
    // forged value wherever a provider's answer is read.
    const char* suffix;  // after the answer address
    // Providers whose errors arrive without the state (OK), or without one tied to the attempt
    // (Facebook): for them an error ends the attempt.
    std::vector<ZorvanSNType> takenBy;
  } forged[] = {
      {"a token with another state",
       "?code=forged&state=forged#access_token=forged-token&id_token=a.b.c&session_secret_key=k&state=forged", {}},
      {"an error with another state", "#error=access_denied&state=forged", {ZorvanSNType::facebook}},
      {"an error without a state", "?error=access_denied&error_reason=user_denied#_=_",
       {ZorvanSNType::ok, ZorvanSNType::facebook}},
      {"a token without a state", "#access_token=forged-token&session_secret_key=k&code=forged", {}},
      {"nothing", "", {}},
  };
  for (const auto& p : providers()) {
    SCOPED_TRACE(p.name);
    start(p);
    // The browser now records the page without visiting it, which leaves the attempt open until
    // the test calls visit().
    browser_->setFollows(false);
    auth()->auth(p.kind);
    const auto page = openedPage(0);
    for (const auto& f : forged) {
      // Skips errors that this provider accepts without a matching state. The error without a
      // state is skipped for OK and Facebook but opened for Yandex, VK and Apple.
      if (std::count(f.takenBy.begin(), f.takenBy.end(), p.kind) > 0) continue;
      SCOPED_TRACE(f.name);
      // The forged links follow one another within a single attempt, so the attempt has to outlast
      // all of them.
      openInGame(answerAddress(p, page) + f.suffix);
    }
    EXPECT_TRUE(signInResults().empty());
    EXPECT_TRUE(exchanges().empty());
    EXPECT_TRUE(timeline_->contains(
        "log Zorvan error: sign-in redirect ignored: it does not carry the state of the sign-in under way"));
    // The player finishes on the provider's page: the attempt was still waiting for it.
    browser_->visit(page);
    ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
    drainMain();
    const auto token = ZorvanSDK::getToken();
    ASSERT_TRUE(token && token->accessToken());
    // Exactly one result, carrying the genuine token: none of the forged links left a callback
    // behind.
    EXPECT_THAT(signInResults(), ElementsAre("game.zorvanOnAuthorizeWithResult " + *token->accessToken()));
    EXPECT_EQ(exchanges().size(), 1u);
    TearDown();
    SetUp();
  }
}

// OK may report an error without sending the state back, so both forms must end the attempt with
// the same code.
TEST_F(ProviderSignInTest, OkReportsItsErrorWhetherOrNotTheRedirectCarriesTheState) {
  const auto& ok = providers()[0];
  for (bool withState : {false, true}) {
    SCOPED_TRACE(withState);
    start(ok);
    browser_->setFollows(false);
    auth()->auth(ok.kind);
    const auto page = openedPage(0);
    const auto state = platform::redirectParameters(page)["state"];
    // Built by hand as a fragment, with the real state of this attempt or with none.
    openInGame(answerAddress(ok, page) + "#error=access_denied" + (withState ? "&state=" + state : ""));
    ASSERT_TRUE(waitForGame("game.zorvanOnAuthorizeWithResult"));
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_THAT(signInResults(), ElementsAre("game.zorvanOnAuthorizeWithResult error -1"));
    TearDown();
    SetUp();
  }
}

// Only one attempt may be open. The older one is reported as error 3, and its late answer must not
// count for the newer one.
TEST_F(ProviderSignInTest, ANewAttemptEndsTheOpenOneWithCode3BeforeItStarts) {
  struct Case {
    std::string name;
    const Provider& first;
    const Provider& second;
  };
  std::vector<Case> cases;
  // The same provider twice is the harder case, since both answers arrive at the same address and
  // only the state tells them apart.
  for (const auto& p : providers()) cases.push_back({std::string(p.name) + " twice", p, p});
  cases.push_back({"VK, then OK", providers()[3], providers()[0]});
  cases.push_back({"Apple, then Yandex", providers()[4], providers()[1]});
  cases.push_back({"OK, then Facebook", providers()[0], providers()[2]});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both providers must be enabled within one launch, so the first one's keys are merged into a
    // copy of the second. For the same provider this changes nothing.
    Provider both = c.second;
    both.config.update(c.first.config);
    start(both);
    browser_->setFollows(false);
    auth()->auth(c.first.kind);
    // Waiting for the first page before starting the second attempt makes sure that there is an
    // open attempt to end.
    const auto firstPage = openedPage(0);
    auth()->auth(c.second.kind);
    const auto secondPage = openedPage(1);
    ASSERT_TRUE(waitForGame("game.zorvanOnAuthorizeWithResult"));
    EXPECT_THAT(signInResults(), ElementsAre("game.zorvanOnAuthorizeWithResult error 3"));
    // The provider still answers the first page: the game no longer waits for it.
    browser_->visit(firstPage);
    // The stale answer must have reached the game before the second page is visited. Otherwise the
    // two could arrive in either order and the check would prove little.
    ASSERT_TRUE(runUntil([&] { return browser_->handedToGame().size() == 1; }, kAnswerBound));
    drainMain();
    browser_->visit(secondPage);
    ASSERT_TRUE(waitForGame("game.zorvanOnGetAccountWithResult"));
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    drainMain();
    const auto token = ZorvanSDK::getToken();
    ASSERT_TRUE(token && token->accessToken());
    EXPECT_THAT(signInResults(), ElementsAre("game.zorvanOnAuthorizeWithResult error 3",
                                             "game.zorvanOnAuthorizeWithResult " + *token->accessToken()));
    // A single exchange, made for the second provider, shows that the first answer was not sent
    // on.
    ASSERT_EQ(exchanges().size(), 1u);
    EXPECT_EQ(exchanges()[0]["provider"], c.second.providerValue);
    TearDown();
    SetUp();
  }
}

// Coming back to the game without a redirect counts as a cancel for OK.
TEST_F(ProviderSignInTest, OkEndsItsAttemptOnceWhenThePlayerComesBackWithoutTheRedirect) {
  const auto& ok = providers()[0];
  start(ok);
  browser_->setFollows(false);
  auth()->auth(ok.kind);
  const auto page = openedPage(0);
  // Called twice on purpose: the first call ends the attempt with 10, and the second must find
  // nothing left to end.
  ZorvanSDK::sceneDidBecomeActive();
  ZorvanSDK::sceneDidBecomeActive();
  drainMain();
  EXPECT_THAT(signInResults(), ElementsAre("game.zorvanOnAuthorizeWithResult error 10"));
  // The page's answer arrives after all: the attempt has ended, and nothing more is reported.
  browser_->visit(page);
  // Waits until the late redirect has been handed over, since the checks after it mean something
  // only from then on.
  ASSERT_TRUE(runUntil([&] { return browser_->handedToGame().size() == 1; }, kAnswerBound));
  runUntil([] { return false; }, std::chrono::milliseconds(100));
  drainMain();
  EXPECT_THAT(signInResults(), ElementsAre("game.zorvanOnAuthorizeWithResult error 10"));
  EXPECT_TRUE(exchanges().empty());
}

// Facebook's errors cannot be relied on to carry the attempt's state, so an error ends the attempt
// with or without it. The code depends on the kind of error: user_denied or the dialog's 4201
// gives 10, another error gives 1.
TEST_F(ProviderSignInTest, AFacebookErrorRedirectEndsTheAttemptOnceWhateverItsState) {
  const auto& facebook = providers()[2];
  const struct {
    const char* name;
    // Builds the part after the answer address. Only the row with the matching state uses the
    // argument.
    std::function<std::string(const std::string& state)> query;
    const char* result;
  } cases[] = {
      {"the documented cancel, without a state",
       [](auto&) { return "?error_reason=user_denied&error=access_denied&error_description=Permissions+error#_=_"; },
       "error 10"},
      {"the documented cancel with an error code",
       [](auto&) { return "?error_code=200&error_reason=user_denied&error=access_denied#_=_"; }, "error 10"},
      {"the dialog's cancel with the state",
       [](auto& state) { return "?error_code=4201&error_message=User+canceled+the+Dialog+flow&state=" + state + "#_=_"; },
       "error 10"},
      {"the dialog's cancel with another state",
       [](auto&) { return "?error_code=4201&error_message=User+canceled+the+Dialog+flow&state=forged#_=_"; },
       "error 10"},
      {"another error with another state", [](auto&) { return "?error=server_error&state=forged#_=_"; }, "error 1"},
      {"an error code alone", [](auto&) { return "?error_code=1349187&error_message=Feature+Unavailable#_=_"; },
       "error 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start(facebook);
    browser_->setFollows(false);
    auth()->auth(facebook.kind);
    const auto page = openedPage(0);
    const auto state = platform::redirectParameters(page)["state"];
    // Error code 200 together with user_denied still gives 10: the reason marks it as a cancel
    // although a code is present.
    openInGame(answerAddress(facebook, page) + c.query(state));
    ASSERT_TRUE(waitForGame("game.zorvanOnAuthorizeWithResult"));
    // The page answers after all: the attempt has ended, and the game hears nothing more.
    browser_->visit(page);
    ASSERT_TRUE(runUntil([&] { return browser_->handedToGame().size() == 1; }, kAnswerBound));
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    drainMain();
    EXPECT_THAT(signInResults(), ElementsAre(std::string("game.zorvanOnAuthorizeWithResult ") + c.result));
    // The page's late answer carries a usable token, so an empty list shows that it was not
    // exchanged after the error.
    EXPECT_TRUE(exchanges().empty());
    TearDown();
    SetUp();
  }
}

// Signing out while a provider's page is open gives the game the code for a cancel, and the page's
// later answer is dropped.
TEST_F(ProviderSignInTest, ASignOutEndsTheOpenFacebookOrYandexAttemptOnceAsCancelled) {
  const struct {
    const char* name;
    const Provider* provider;
    const char* country;  // the geo-IP answer at start-up
  } cases[] = {
      {"Yandex", &providers()[1], "US"},
      {"Facebook", &providers()[2], "US"},
      // Facebook is off in this country, which became known after its page was opened.
      {"Facebook, turned off meanwhile", &providers()[2], "RU"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* p = c.provider;
    // Must come before start(), because the country is looked up during start-up.
    emulator_->geoip().setCountry(c.country);
    start(*p);
    browser_->setFollows(false);
    auth()->auth(p->kind);
    const auto page = openedPage(0);
    // No session exists yet, so the callback awaited next can only come from the open attempt.
    ZorvanSDK::logout();
    ASSERT_TRUE(waitForGame("game.zorvanOnAuthorizeWithResult"));
    browser_->visit(page);
    ASSERT_TRUE(runUntil([&] { return browser_->handedToGame().size() == 1; }, kAnswerBound));
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    drainMain();
    EXPECT_THAT(signInResults(), ElementsAre("game.zorvanOnAuthorizeWithResult error 10"));
    EXPECT_TRUE(exchanges().empty());
    TearDown();
    SetUp();
  }
}

// An escaped zero byte in a redirect must not get through as part of a code.
TEST_F(ProviderSignInTest, AValueWithAControlByteIsRefused) {
  const auto& vk = providers()[3];
  start(vk);
  browser_->setFollows(false);
  auth()->auth(vk.kind);
  const auto page = openedPage(0);
  // The real state makes the game accept the redirect as its own. With another state it would be
  // ignored, and the value would not be put to the test.
  const auto state = platform::redirectParameters(page)["state"];
  // %00 decodes to a zero byte in the middle of the code. The expected error 4 is the one the
  // provider table lists for VK when no token comes.
  openInGame(answerAddress(vk, page) + "?code=a%00b&device_id=d&state=" + state);
  ASSERT_TRUE(waitForGame("game.zorvanOnAuthorizeWithResult"));
  // The code is dropped: the redirect carries none, and nothing went to VK's token endpoint.
  EXPECT_THAT(signInResults(), ElementsAre("game.zorvanOnAuthorizeWithResult error 4"));
  EXPECT_TRUE(vkExchanges().empty());
}

}  // namespace
}  // namespace zorvan
