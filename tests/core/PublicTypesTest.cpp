/*
 * Checks the values that an application sees in the SDK's public headers: error codes, the two
 * wrapped code types and a fresh user record. The numbers are spelled out because callers may
 * store or compare them, so changing one breaks this test on purpose. Raw integers go in through
 * fromRawValue, which must answer with an empty optional for a number it doesn't know. These tests
 * use no fixture.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanInterCodeError.h>
#include <zorvan/ZorvanInternalAuthType.h>
#include <zorvan/ZorvanSDK.h>
#include <zorvan/ZorvanUserData.h>

#include "core/container/Container.h"

namespace zorvan {
namespace {

// Checked while compiling. The virtual destructor matters because deleting an implementation
// through a ZorvanDelegate pointer is undefined behaviour without it.
static_assert(std::is_abstract_v<ZorvanDelegate> && std::has_virtual_destructor_v<ZorvanDelegate>);

// Runs before any fixture installs a container: the answers must not need one.
TEST(ErrorCodesTest, AnsweredBeforeAnythingElseExists) {
  // A test that ran earlier in the same process may have left a container, so it is cleared here.
  Container::setShared(nullptr);
  EXPECT_EQ(ZorvanSDK::errorDomain(), "com.tarvo.sdk.core");
  struct Case {
    std::int64_t code;
    std::int64_t expected;
  } cases[] = {
      {ZorvanSDK::errorSnInitialized(), 1},       {ZorvanSDK::errorUnknown(), 2},
      {ZorvanSDK::errorYandexLogin(), 3},         {ZorvanSDK::errorNotModel(), 6},
      {ZorvanSDK::errorNotInitialized(), 7},      {ZorvanSDK::errorConnection(), 9},
      {ZorvanSDK::errorCanceled(), 10},           {ZorvanSDK::errorInvalidToken(), 12},
      {ZorvanSDK::errorPaymentTokenIsNill(), 13}, {ZorvanSDK::errorPaymentGetProductNotIds(), 22},
      {ZorvanSDK::errorPaymentProcessing(), 23},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, c.expected);
  // An error made from a code alone must carry the same domain that the SDK reports to callers.
  EXPECT_EQ(ZorvanSDK::errorDomain(), Error::make(ZorvanSDK::errorUnknown()).domain());
}

// Besides the known codes, the table tries near misses such as 20842 and 2002114, one above a
// known code, and both ends of the 64-bit range. A range check instead of an exact match would let
// the near misses through.
TEST(InterCodeErrorTest, FromRawValue) {
  struct Case {
    std::int64_t raw;
    std::optional<ZorvanInterCodeError> expected;
  } cases[] = {
      {2002112, ZorvanInterCodeError::errorProgressBusied},
      {2002113, ZorvanInterCodeError::errorNoProgress},
      {2002111, ZorvanInterCodeError::errorEmailAlready},
      {20840, ZorvanInterCodeError::errorUserBan},
      {20841, ZorvanInterCodeError::errorUserDeleted},
      {2022790, ZorvanInterCodeError::errorSocialIsAlreadyBusied},
      {0, std::nullopt},
      {-1, std::nullopt},
      {20842, std::nullopt},
      {2002114, std::nullopt},
      {INT64_MAX, std::nullopt},
      {INT64_MIN, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    auto code = ZorvanInterCodeError::fromRawValue(c.raw);
    EXPECT_EQ(code, c.expected);
    // An unknown number has no value to convert back, so the round trip is checked for known
    // codes.
    if (code) {
      EXPECT_EQ(code->rawValue(), c.raw);
    }
  }
}

TEST(InterCodeErrorTest, CasesCompareSwitchAndHashByValue) {
  ZorvanInterCodeError banned = ZorvanInterCodeError::errorUserBan;
  EXPECT_TRUE(banned == ZorvanInterCodeError::errorUserBan);
  EXPECT_FALSE(banned == ZorvanInterCodeError(ZorvanInterCodeError::errorUserDeleted));

  auto explain = [](ZorvanInterCodeError code) {
    // Switching on an object needs its implicit conversion to an enum or integer, so this also
    // proves that the conversion exists.
    switch (code) {
      case ZorvanInterCodeError::errorUserBan:
        return "banned";
      default:
        return "other";
    }
  };
  EXPECT_STREQ(explain(banned), "banned");

  std::unordered_set<ZorvanInterCodeError> seen = {banned, ZorvanInterCodeError::errorUserBan,
                                                   ZorvanInterCodeError::errorNoProgress};
  // The set is given three entries, but the two spellings of 20840 are equal and hash alike, which
  // leaves two.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(std::hash<ZorvanInterCodeError>()(banned), std::hash<std::int64_t>()(20840));
}

TEST(InternalAuthTypeTest, FromRawValue) {
  EXPECT_EQ(ZorvanInternalAuthType::fromRawValue(0), ZorvanInternalAuthType::authFacebook);
  EXPECT_EQ(ZorvanInternalAuthType::fromRawValue(2), ZorvanInternalAuthType::authOdnoklassniki);
  EXPECT_EQ(ZorvanInternalAuthType::fromRawValue(5), ZorvanInternalAuthType::authTarvo);
  // 6 is the highest raw value accepted here and means authNone; 7 and -1 fall just outside the
  // range.
  EXPECT_EQ(ZorvanInternalAuthType::fromRawValue(6), ZorvanInternalAuthType::authNone);
  for (std::int64_t raw : {-1LL, 7LL, 1000LL}) EXPECT_EQ(ZorvanInternalAuthType::fromRawValue(raw), std::nullopt);

  ZorvanUserData user;
  // A fresh user has no type at all, which differs from raw value 0, since that is authFacebook.
  EXPECT_EQ(user.authType(), std::nullopt);
  EXPECT_EQ(user.userId(), 0);
  EXPECT_FALSE(user.beelineNetworkEnabled());
}

}  // namespace
}  // namespace zorvan
