#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "auth/social/ZorvanApple.h"
#include "auth/social/ZorvanFacebook.h"
#include "auth/social/ZorvanOdnoklassniki.h"
#include "auth/social/ZorvanSNManager.h"
#include "auth/social/ZorvanVK.h"
#include "auth/social/ZorvanYandex.h"
#include "core/standin/StandInJournal.h"
#include "support/NoTrackingIDFAManager.h"
#include "support/RuntimeFixture.h"
#include "telemetry/analytics/ZorvanAnalytics.h"

namespace zorvan {
namespace {

using ::testing::ElementsAre;


class StandInsTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    StandInJournal::clear();
    container_->registerService<ZorvanFacebookProtocol>([](Container&) { return std::make_shared<ZorvanFacebook>(); });
    container_->registerService<ZorvanVKProtocol>([](Container&) { return std::make_shared<ZorvanVK>(); });
    container_->registerService<ZorvanOdnoklassnikiProtocol>(
        [](Container&) { return std::make_shared<ZorvanOdnoklassniki>(); });
    container_->registerService<ZorvanAppleProtocol>([](Container&) { return std::make_shared<ZorvanApple>(); });
    container_->registerService<ZorvanYandexProtocol>([](Container&) { return std::make_shared<ZorvanYandex>(); });
    container_->registerService<ZorvanIDFAManagerProtocol>(
        [](Container&) { return std::make_shared<testing::NoTrackingIDFAManager>(); });
  }
};

TEST_F(StandInsTest, SocialManagerRoutesEachProviderKindToItsAdapterOnly) {
  const struct {
    ZorvanSNType type;
    const char* adapter;  // none: the kind is not a provider
  } cases[] = {
      {ZorvanSNType::facebook, "ZorvanFacebook.authorize false"}, {ZorvanSNType::vk, "ZorvanVK.authorize false"},
      {ZorvanSNType::ok, "ZorvanOdnoklassniki.authorize false"},  {ZorvanSNType::apple, "ZorvanApple.authorize false"},
      {ZorvanSNType::yandex, "ZorvanYandex.authorize false"},     {ZorvanSNType::tarvo, nullptr},
      {ZorvanSNType::guest, nullptr},
  };
  ZorvanSNManager manager;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    StandInJournal::clear();
    int answers = 0;
    std::optional<Error> answered;
    manager.authorize(false, c.type, [&](const std::optional<ZorvanToken>& token, const std::optional<Error>& error) {
      ++answers;
      EXPECT_FALSE(token);
      answered = error;
    });
    auto calls = StandInJournal::calls();
    if (c.adapter) {
      ASSERT_EQ(calls.size(), 2u);
      EXPECT_EQ(calls[1], c.adapter);
      // Offline stand-ins refuse the sign-in at once.
      EXPECT_EQ(answers, 1);
      ASSERT_TRUE(answered);
      EXPECT_EQ(answered->code(), 2);
    } else {
      EXPECT_EQ(calls.size(), 1u);
      EXPECT_EQ(answers, 0);
    }
  }
}

TEST_F(StandInsTest, SocialManagerFansOutInProviderOrderAndEachHolderSharesTheAdapters) {
  ZorvanSNManager one;
  ZorvanSNManager two;
  one.setClientId("42");
  EXPECT_THAT(StandInJournal::calls(),
              ElementsAre("ZorvanSNManager.setClientId 42", "ZorvanApple.setClientId 42", "ZorvanFacebook.setClientId 42",
                          "ZorvanOdnoklassniki.setClientId 42", "ZorvanVK.setClientId 42",
                          "ZorvanYandex.setClientId 42"));
  EXPECT_EQ(one.ok(), two.ok());
  EXPECT_EQ(one.apple(), two.apple());
}

TEST_F(StandInsTest, AnalyticsStartRunsTheConsentCheckAndHearsItsReportOnTheMainQueue) {
  container_->registerService<ZorvanAnalytics>([](Container&) { return std::make_shared<ZorvanAnalytics>(); });
  auto analytics = container_->resolve<ZorvanAnalytics>();
  analytics->initialize(true, nullptr);
  EXPECT_TRUE(analytics->eulaAccepted());
  EXPECT_THAT(StandInJournal::calls(), ElementsAre("ZorvanAnalytics.initialize true", "ZorvanIDFAManager.checkIDFA true",
                                                   "ZorvanIDFAManager.initialize"));
  drainMain();
  // No tracking on this device: the report carries no identifier and code 10.
  EXPECT_EQ(StandInJournal::calls().back(), "ZorvanAnalytics.idfaManagerChangedIDFA error 10");
}

}  // namespace
}  // namespace zorvan
