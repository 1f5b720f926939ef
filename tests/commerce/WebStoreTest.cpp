/*
 * Drives showWebStoreWithProperties from the public call to the address handed to the URL opener,
 * which records it instead of starting a browser. The library fills the address from the account,
 * device, locale and settings, then lays the game's properties over it. Without a session no
 * address is opened, and the game gets an error code instead.
 */
#include <gtest/gtest.h>

#include <zorvan/ZorvanSDK.h>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "commerce/CommerceFixture.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/application/UrlOpener.h"
#include "platform/device/FakeDeviceFacts.h"
#include "platform/device/Locale.h"
#include "platform/url/Url.h"

namespace zorvan {
namespace {

constexpr const char* kResult = "game.zorvanOnShowWebStoreResult";

// The publisher's web store, opened in the browser for a signed-in player.
class WebStoreTest : public testing::CommerceFixture {
 protected:
  void SetUp() override {
    CommerceFixture::SetUp();
    platform::setUrlOpener(opener_);
    // Every fact different, so that a key filled from the wrong one shows.
    facts_->setModel("iPad");
    facts_->setSystemName("iPadOS");
    facts_->setName("Ann's tablet");
    facts_->setSystemVersion("17.4");
    platform::setDeviceFacts(facts_);
    platform::setLocaleOverride("en_US");
  }
  // The opener, the facts and the locale are set through free functions and outlive a test, so
  // each is put back for the tests that follow.
  void TearDown() override {
    CommerceFixture::TearDown();
    platform::setLocaleOverride(std::nullopt);
    platform::setDeviceFacts(nullptr);
    platform::setUrlOpener(nullptr);
  }
  static Value storeInfo() {
    Value info = commerceInfo();
    info["ZorvanLicenseAgreementEnabled"] = false;
    // The blank in the name shows the escaping in the path, where it becomes star%20game, unlike
    // the query values below.
    info["ZorvanWebStoreProjectName"] = "star game";
    info["ZorvanAnalyticsProjectId"] = "p-7";
    return info;
  }

  std::shared_ptr<platform::RecordingUrlOpener> opener_ = std::make_shared<platform::RecordingUrlOpener>();
  std::shared_ptr<platform::FakeDeviceFacts> facts_ = std::make_shared<platform::FakeDeviceFacts>();
};

TEST_F(WebStoreTest, TheAddressNamesTheSystemAndTheDeviceAndTheGamesPropertiesWin) {
  startGame(storeInfo());
  container_->resolve<ZorvanAuthorizeServiceProtocol>()->auth(ZorvanSNType::guest);
  ASSERT_TRUE(runUntil([&] { return timeline_->contains("game.zorvanOnGetAccountWithResult 1001"); }));

  // Each property tries another rule: text replaces the library's own is_guest, the number 3 is
  // written as "3", and null takes os_version out of the address although the device reports 17.4.
  ZorvanSDK::showWebStoreWithProperties(Value{{"is_guest", "no"}, {"placement", 3}, {"os_version", nullptr}});
  ASSERT_TRUE(runUntil([&] { return !opener_->opened().empty(); }));
  auto address = platform::Url::parse(opener_->opened().at(0));
  ASSERT_TRUE(address) << opener_->opened().at(0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  // The "en" comes from the locale en_US set in SetUp.
  EXPECT_EQ(opener_->opened().at(0).rfind(serviceAddresses().webStore + "en/mobile/star%20game?", 0), 0u)
      << opener_->opened().at(0);
  const struct {
    const char* key;
    std::optional<std::string> value;
  } items[] = {
      // The address writes a blank as "_".
      {"os_name", "iPadOS"},     {"device_name", "Ann's_tablet"}, {"device_model", "iPad"},
      {"os_version", std::nullopt}, {"is_guest", "no"},             {"placement", "3"},
      {"user_id", "1001"},       {"project_id", "p-7"},           {"sdk_version", "1.54.5"},
  };
  for (const auto& item : items) {
    SCOPED_TRACE(item.key);
    EXPECT_EQ(address->queryValue(item.key), item.value);
  }
  // Only required to be there and not empty; the test fixes no particular value.
  EXPECT_FALSE(address->queryValue("mobile_flash").value_or("").empty());
  // A page that opened is not reported: the game hears a result only on failure.
  EXPECT_TRUE(timeline_->withPrefix(kResult).empty());
}

TEST_F(WebStoreTest, WithoutAStoredSessionThePlayerSeesTheDialogAndTheGameHearsCode12) {
  startGame(storeInfo());
  ZorvanSDK::showWebStoreWithProperties(Value::object());
  drainMain();
  // The attempt is tracked even though no page opens.
  EXPECT_TRUE(timeline_->contains("analytics trackEvent sdk_with_product_open"));
  EXPECT_EQ(timeline_->withPrefix("router showErrorView").size(), 1u);
  EXPECT_EQ(timeline_->withPrefix(kResult), std::vector<std::string>{std::string(kResult) + " error 12"});
  EXPECT_TRUE(opener_->opened().empty());
}

}  // namespace
}  // namespace zorvan
