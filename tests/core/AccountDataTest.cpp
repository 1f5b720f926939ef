/*
 * Checks how ZorvanAccountData is filled from a ZorvanModelAccount, which is itself parsed from
 * the service's JSON answer, and what a record holds before anything is set.
 */
#include <gtest/gtest.h>

#include <zorvan/ZorvanAccountData.h>
#include <zorvan/ZorvanModelAccount.h>

namespace zorvan {
namespace {

TEST(AccountDataTest, MadeFromTheAccountAnswer) {
  struct Case {
    const char* answer;
    ZorvanAccountData expected;
  };
  auto record = [](std::int64_t userGameId, std::int64_t portalId, std::optional<std::string> name,
                   std::optional<std::string> photo, bool guest) {
    ZorvanAccountData data;
    data.setUserGameId(userGameId);
    data.setPortalId(portalId);
    data.setDisplayName(std::move(name));
    data.setPhotoUrl(std::move(photo));
    data.setIsGuest(guest);
    return data;
  };
  // The second answer has neither name nor photo: the name becomes an empty text, the photo stays
  // absent, and portal id 0 makes the account a guest.
  Case cases[] = {
      {R"({"portal_id": 5, "user_game_id": 42, "display_name": "Ann", "photo": "https://p/a.png"})",
       record(42, 5, "Ann", "https://p/a.png", false)},
      {R"({"portal_id": 0, "user_game_id": 42})", record(42, 0, "", std::nullopt, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ZorvanModelAccount model;
    ASSERT_TRUE(model.parse(Value::parse(c.answer)));
    EXPECT_EQ(ZorvanAccountData(model), c.expected);
  }
}

// Parsing turns portal id 0 into a guest, but the record copies the model's flag and does not work
// it out again, so an explicit false survives beside portal id 0.
TEST(AccountDataTest, TheGuestFlagIsTheModelsOwn) {
  ZorvanModelAccount model;
  model.setPortalId(0);
  model.setUserGameId(3);
  model.setIsGuest(false);
  ZorvanAccountData data(model);
  EXPECT_EQ(data.portalId(), 0);
  EXPECT_FALSE(data.isGuest());
}

TEST(AccountDataTest, AFreshRecordHasAnEmptyName) {
  ZorvanAccountData data;
  // The name is present but empty, while the photo is absent; callers can tell the two apart.
  EXPECT_EQ(data.displayName(), std::optional<std::string>(""));
  EXPECT_FALSE(data.photoUrl().has_value());
  EXPECT_EQ(data.userGameId(), 0);
  EXPECT_FALSE(data.isGuest());
}

}  // namespace
}  // namespace zorvan
