#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "commerce/CommerceFixture.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/application/UrlOpener.h"
#include "platform/application/UserActivity.h"
#include "platform/http/HttpClient.h"
#include "support/web/BrowserVisit.h"

namespace zorvan {
namespace {

using emulator::Fault;
using Outcome = emulator::PayStationService::Outcome;

constexpr const char* kOrders = "/billing-dev/internal_order";
constexpr const char* kResult = "game.zorvanOnPurchaseXsollaResult";

// A game that sells through the web pay station on the US storefront, with a browser that the
// test drives: the pay page the library opens is visited, and the link it sends the player back
// to is handed to the game as the system hands it a universal link.
class WebPayTest : public testing::CommerceFixture {
 protected:
  void SetUp() override {
    CommerceFixture::SetUp();
    platform::setUrlOpener(opener_);
    emulator_->store().setStorefront("USA");
  }
  void TearDown() override {
    CommerceFixture::TearDown();
    platform::setUrlOpener(nullptr);
  }

  static Value webPayInfo(bool enabled = true) {
    Value info = commerceInfo();
    info["ZorvanBillingXsollaEnabled"] = enabled;
    info["ZorvanLicenseAgreementEnabled"] = false;
    return info;
  }
  void signInAsGuest() {
    container_->resolve<ZorvanAuthorizeServiceProtocol>()->auth(ZorvanSNType::guest);
    ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetAccountWithResult 1001"); }));
    drainMain();
  }
  // Buys the product and waits until the pay page was opened; answers its address.
  std::string buyOnTheWeb(const std::string& productId, const std::string& serverId) {
    const auto opened = opener_->opened().size();
    ZorvanSDK::purchaseProduct(product(productId), serverId, std::nullopt);
    if (!runUntil([&] { return opener_->opened().size() > opened; })) return "";
    return opener_->opened().back();
  }
  // The player pays (or not) on the page; answers the link the page sends the player back to.
  std::string payOnThePage(const std::string& address) {
    auto page = testing::visitPage(*platform::httpClient(), address);
    if (!page || page->status != 302) return "";
    return testing::headerOf(*page, "Location").value_or("");
  }
  void comeBackThrough(const std::string& link) {
    ZorvanSDK::sceneUserActivity({platform::kUserActivityTypeBrowsingWeb, platform::Url::parse(link)});
  }

  std::shared_ptr<platform::RecordingUrlOpener> opener_ = std::make_shared<platform::RecordingUrlOpener>();
};

TEST_F(WebPayTest, ThePayPageOpensForTheOrderAndItsReturnLinkReachesTheGame) {
  startGame(webPayInfo());
  signInAsGuest();
  const struct {
    const char* name;
    std::optional<Outcome> page;  // none: the player leaves the page and goes back to the game
    std::string heard;
  } cases[] = {
      {"paid", Outcome::done, std::string(kResult) + " done"},
      {"troubled", Outcome::troubled, std::string(kResult) + " troubled"},
      {"page closed", Outcome::closed, kResult},  // the link comes back without a status
      {"left without the return link", std::nullopt, std::string(kResult) + " error 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    timeline_->clear();
    const std::string address = buyOnTheWeb("gems_500", "+42");
    ASSERT_FALSE(address.empty());

    // The page is the pay station's for the token the billing service gave this order.
    const auto order = emulator_->billing().orders().back();
    EXPECT_EQ(address, serviceAddresses().payStation + "?token=" + order.paymentToken);
    EXPECT_EQ(order.productId, "gems_500");
    EXPECT_EQ(order.userGameId, 1001);
    EXPECT_EQ(order.body["serverId"], 42);
    EXPECT_EQ(order.body["packageName"], "com.example.demo");

    if (c.page) {
      emulator_->payStation().setOutcome(*c.page);
      const std::string link = payOnThePage(address);
      ASSERT_EQ(link.rfind(emulator_->baseUrl() + "/payment_callback_success?", 0), 0u) << link;
      comeBackThrough(link);
    }
    // The game becomes active again in every case; only a page left without its link is cancelled.
    ZorvanSDK::sceneDidBecomeActive();
    drainMain();
    EXPECT_EQ(timeline_->withPrefix(kResult), std::vector<std::string>{c.heard});
  }
  // The web route never touched the store.
  EXPECT_TRUE(emulator_->store().purchases().empty());
  EXPECT_EQ(emulator_->payStation().payments().size(), 3u);
}

TEST_F(WebPayTest, AFailedOrderReachesTheGameAndNobodySignedInGetsNoPage) {
  startGame(webPayInfo());
  const struct {
    const char* name;
    std::optional<Fault> order;  // none: the service's own answer
    std::string heard;
  } cases[] = {
      {"order refused", Fault::error(500, 4711, "no orders today"), std::string(kResult) + " error 4711"},
      {"no payment token", Fault::answer(200, R"({"token":"x"})"), std::string(kResult) + " error 2"},
      {"connection reset", Fault::droppedConnection(), std::string(kResult) + " error -1"},
  };
  // Nobody is signed in: the log line and code 12 for the game, no order and no page.
  ZorvanSDK::purchaseProduct(product("gems_100"), "1", std::nullopt);
  ASSERT_TRUE(runUntil([&] { return !timeline_->withPrefix(kResult).empty(); }))
      << ::testing::PrintToString(timeline_->entries());
  EXPECT_EQ(timeline_->withPrefix(kResult), std::vector<std::string>{std::string(kResult) + " error 12"});
  EXPECT_EQ(timeline_->withPrefix("log Zorvan error: xsolla userGameId is nil").size(), 1u);
  EXPECT_TRUE(emulator_->billing().orders().empty());

  signInAsGuest();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    timeline_->clear();
    emulator_->setFault(kOrders, *c.order);
    ZorvanSDK::purchaseProduct(product("gems_100"), "1", std::nullopt);
    ASSERT_TRUE(runUntil([&] { return !timeline_->withPrefix(kResult).empty(); }));
    drainMain();
    EXPECT_EQ(timeline_->withPrefix(kResult), std::vector<std::string>{c.heard});
    // No page was opened, so the next activation cancels nothing.
    ZorvanSDK::sceneDidBecomeActive();
    drainMain();
    EXPECT_EQ(timeline_->withPrefix(kResult).size(), 1u);
  }
  EXPECT_TRUE(opener_->opened().empty());

  // A token with reserved characters stays one query value of the page's address.
  emulator_->setFault(kOrders, Fault::answer(200, R"({"payment_token":"a&b=c d"})"));
  EXPECT_EQ(buyOnTheWeb("gems_100", "1"), serviceAddresses().payStation + "?token=a%26b%3Dc%20d");

  ZorvanSDK::sceneDidBecomeActive();  // the player leaves that page
  drainMain();

  // A pay-station address that forms no URL: no page, and code 23 for the game.
  auto addresses = serviceAddresses();
  addresses.payStation = "http://[bad host/paystation4/";
  setServiceAddresses(addresses);
  timeline_->clear();
  emulator_->clearFaults();
  ZorvanSDK::purchaseProduct(product("gems_100"), "1", std::nullopt);
  ASSERT_TRUE(runUntil([&] { return !timeline_->withPrefix(kResult).empty(); }));
  drainMain();
  EXPECT_EQ(timeline_->withPrefix(kResult), std::vector<std::string>{std::string(kResult) + " error 23"});
  EXPECT_EQ(opener_->opened().size(), 1u);
  ZorvanSDK::sceneDidBecomeActive();
  drainMain();
  EXPECT_EQ(timeline_->withPrefix(kResult).size(), 1u);
}

TEST_F(WebPayTest, OnlyTheUsStorefrontWithTheSwitchOnTakesThePayStation) {
  const struct {
    const char* name;
    bool enabled;
    std::string storefront;
    bool web;
  } cases[] = {
      {"switched on, US", true, "USA", true},
      {"switched on, Germany", true, "DEU", false},
      {"switched on, US in two letters", true, "US", false},
      {"switched off, US", false, "USA", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_->store().setStorefront(c.storefront);
    startGame(webPayInfo(c.enabled));
    signInAsGuest();
    const auto orders = emulator_->billing().orders().size();
    const auto bought = emulator_->store().purchases().size();
    ZorvanSDK::purchaseProduct(product("gems_100"), "1", std::nullopt);
    if (c.web) {
      ASSERT_TRUE(runUntil([&] { return emulator_->billing().orders().size() > orders; }));
    } else {
      ASSERT_TRUE(waitForPurchaseResults(1));
    }
    settle();
    EXPECT_EQ(emulator_->billing().orders().size() - orders, c.web ? 1u : 0u);
    EXPECT_EQ(emulator_->store().purchases().size() - bought, c.web ? 0u : 1u);
  }
}

}  // namespace
}  // namespace zorvan
