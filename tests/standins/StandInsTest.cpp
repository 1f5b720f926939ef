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

TEST_F(StandInsTest, TheConsentStandInRunsItsCheckAndReportsNoIdentifierOnTheMainQueue) {
  struct Listener : ZorvanIDFAManagerDelegate {
    void idfaManagerChangedIDFA(const Value&, const std::optional<Error>& e) override {
      heard = true;
      error = e;
    }
    bool heard = false;
    std::optional<Error> error;
  };
  auto listener = std::make_shared<Listener>();
  auto idfa = container_->resolve<ZorvanIDFAManagerProtocol>();
  idfa->checkIDFA(true);
  idfa->initialize(listener);
  EXPECT_THAT(StandInJournal::calls(), ElementsAre("ZorvanIDFAManager.checkIDFA true", "ZorvanIDFAManager.initialize"));
  EXPECT_FALSE(listener->heard);
  drainMain();
  // No tracking on this device: the report carries no identifier and code 10.
  ASSERT_TRUE(listener->heard);
  ASSERT_TRUE(listener->error);
  EXPECT_EQ(listener->error->code(), 10);
}

}  // namespace
}  // namespace zorvan
