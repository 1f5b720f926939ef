/*
 * Feeds JSON answers to the response models and checks what each parse reports and what the fields
 * hold afterwards. A parse returns whether the answer was complete, and a wrongly typed value is
 * treated like a missing one. Most tests are tables that parse each answer into a fresh model, so
 * one row cannot affect the next. Others parse twice into the same model to pin which fields are
 * kept and which are cleared. The last test runs odd answers through the models and asks only that
 * nothing is thrown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <zorvan/ZorvanModelAccount.h>
#include <zorvan/ZorvanModelEmpty.h>
#include <zorvan/ZorvanModelFlashToken.h>
#include <zorvan/ZorvanModelInvite.h>
#include <zorvan/ZorvanModelLocale.h>
#include <zorvan/ZorvanModelPost.h>
#include <zorvan/ZorvanModelPurchase.h>
#include <zorvan/ZorvanModelSocialFriends.h>
#include <zorvan/ZorvanModelToken.h>
#include <zorvan/ZorvanModelTransaction.h>
#include <zorvan/ZorvanModelXsollaPurchase.h>

namespace zorvan {
namespace {

Value json(const char* text) { return Value::parse(text); }

// Parses a fresh model and answers its completeness and one text field.
template <class Model>
std::function<std::pair<bool, std::optional<std::string>>(const Value&)> parseText(
    const std::optional<std::string>& (Model::*field)() const) {
  // The model type is deduced from the member pointer, so a caller names only the accessor. The
  // parse must come before the field is read, and the pair copies the text because the model ends
  // with the call.
  return [field](const Value& answer) {
    Model model;
    bool complete = model.parse(answer);
    return std::pair{complete, (model.*field)()};
  };
}

// The portal id is optional and falls back to 0, while the user game id is required and must fit a
// signed 64-bit integer. So 42.0 counts as 42, 42.5 is refused, and 9223372036854775807 is
// accepted while the next integer up is not. The display name tells two cases apart: it is empty
// when the parse got that far without a usable name, and absent when the parse stopped earlier.
TEST(ResponseModelTest, AccountAnswers) {
  struct Case {
    const char* answer;
    bool complete;
    std::int64_t portalId;
    std::int64_t userGameId;
    std::optional<std::string> displayName;
    std::optional<std::string> photoUrl;
    // Guest status is settled only after the user game id has been read: an answer holding just
    // portal id 0 leaves it false, although the same portal id in a complete answer makes a guest.
    bool isGuest;
  } cases[] = {
      {R"({"portal_id": 7, "user_game_id": 42, "display_name": "Ann", "photo": "https://p/1.png"})", true, 7, 42,
       "Ann", "https://p/1.png", false},
      {R"({"portal_id": 0, "user_game_id": 42})", true, 0, 42, "", std::nullopt, true},
      {R"({"user_game_id": 42})", true, 0, 42, "", std::nullopt, true},
      // A portal id that is not an integer counts as missing: the account is a guest.
      {R"({"portal_id": "7", "user_game_id": 42})", true, 0, 42, "", std::nullopt, true},
      {R"({"portal_id": null, "user_game_id": 42})", true, 0, 42, "", std::nullopt, true},
      {R"({"portal_id": 1e300, "user_game_id": 42})", true, 0, 42, "", std::nullopt, true},
      {R"({"portal_id": 7.5, "user_game_id": 42})", true, 0, 42, "", std::nullopt, true},
      // Wrongly typed optional fields take their defaults.
      {R"({"portal_id": 7, "user_game_id": 42, "display_name": 5, "photo": ["x"]})", true, 7, 42, "", std::nullopt,
       false},
      {R"({"portal_id": 7, "user_game_id": 42, "display_name": null, "photo": null})", true, 7, 42, "", std::nullopt,
       false},
      // Integral values given as floats and the edges of the 64-bit range still count.
      {R"({"portal_id": 7, "user_game_id": 42.0})", true, 7, 42, "", std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": 9223372036854775807})", true, 7, INT64_MAX, "", std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": -9223372036854775808})", true, 7, INT64_MIN, "", std::nullopt, false},
      // Without a usable user game id the parse stops there and says so.
      {R"({"portal_id": 7, "display_name": "Ann", "photo": "p"})", false, 7, 0, std::nullopt, std::nullopt, false},
      {R"({"portal_id": 0})", false, 0, 0, std::nullopt, std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": "42"})", false, 7, 0, std::nullopt, std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": null})", false, 7, 0, std::nullopt, std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": 42.5})", false, 7, 0, std::nullopt, std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": 9223372036854775808})", false, 7, 0, std::nullopt, std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": 18446744073709551615})", false, 7, 0, std::nullopt, std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": 1e30})", false, 7, 0, std::nullopt, std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": -1e30})", false, 7, 0, std::nullopt, std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": true})", false, 7, 0, std::nullopt, std::nullopt, false},
      {R"({"portal_id": 7, "user_game_id": {"id": 42}})", false, 7, 0, std::nullopt, std::nullopt, false},
      {"[]", false, 0, 0, std::nullopt, std::nullopt, false},
      {"null", false, 0, 0, std::nullopt, std::nullopt, false},
      {R"("user_game_id")", false, 0, 0, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, as the expectations below are shared by the whole table.
    SCOPED_TRACE(c.answer);
    ZorvanModelAccount model;
    EXPECT_EQ(model.parse(json(c.answer)), c.complete);
    EXPECT_EQ(model.portalId(), c.portalId);
    EXPECT_EQ(model.userGameId(), c.userGameId);
    EXPECT_EQ(model.displayName(), c.displayName);
    EXPECT_EQ(model.photoUrl(), c.photoUrl);
    EXPECT_EQ(model.isGuest(), c.isGuest);
  }
}

// Parses twice into one model, so the values left by the first answer show how far the second
// parse got.
TEST(ResponseModelTest, AccountParseStopsAtTheMissingIdAndKeepsTheRest) {
  ZorvanModelAccount model;
  ASSERT_TRUE(model.parse(json(R"({"portal_id": 0, "user_game_id": 42, "display_name": "Ann", "photo": "p"})")));
  ASSERT_TRUE(model.isGuest());

  // The name Bob is in the answer but is not taken, because the display name is read after the
  // missing user game id.
  EXPECT_FALSE(model.parse(json(R"({"portal_id": 9, "display_name": "Bob"})")));
  EXPECT_EQ(model.portalId(), 9);  // read before the required key
  EXPECT_EQ(model.userGameId(), 42);
  EXPECT_EQ(model.displayName(), "Ann");
  EXPECT_EQ(model.photoUrl(), "p");
  // Portal id 9 would make a non-guest in a complete answer, but the flag is not updated when the
  // parse stops early.
  EXPECT_TRUE(model.isGuest());
}

// The portal id stays 0 while the account stops being a guest, so guest status is a stored flag
// and cannot be worked out from the portal id alone. The photo is untouched by the call.
TEST(ResponseModelTest, SetAccountDataMakesANonGuest) {
  ZorvanModelAccount model;
  ASSERT_TRUE(model.parse(json(R"({"portal_id": 0, "user_game_id": 1, "photo": "p"})")));
  model.setAccountData(77, "Zed");
  EXPECT_EQ(model.userGameId(), 77);
  EXPECT_EQ(model.displayName(), "Zed");
  EXPECT_EQ(model.portalId(), 0);
  EXPECT_FALSE(model.isGuest());
  EXPECT_EQ(model.photoUrl(), "p");
}

// The id follows the same integer rule as the account's: 77.0 is taken as 77, 77.25 has a
// fraction, and 1e19 lies above the signed 64-bit maximum of about 9.22e18. Unknown keys do not
// matter, and a refused id leaves 0.
TEST(ResponseModelTest, TransactionAnswers) {
  struct Case {
    const char* answer;
    bool complete;
    std::int64_t id;
  } cases[] = {
      {R"({"transaction_id": 77})", true, 77},
      {R"({"transaction_id": 77.0, "extra": [1, 2]})", true, 77},
      {R"({"transaction_id": "77"})", false, 0},
      {R"({"transaction_id": null})", false, 0},
      {R"({"transaction_id": 1e19})", false, 0},
      {R"({"transaction_id": 77.25})", false, 0},
      {R"({})", false, 0},
      {"[77]", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ZorvanModelTransaction model;
    EXPECT_EQ(model.parse(json(c.answer)), c.complete);
    EXPECT_EQ(model.modelTransactionId(), c.id);
  }
}

// The access token alone decides completeness, and an empty string is enough for it. Missing times
// become 0. The model holds a token even after an incomplete answer, so a caller must look at the
// result of the parse and not at whether a token is present.
TEST(ResponseModelTest, TokenAnswers) {
  struct Case {
    const char* answer;
    bool complete;
    ZorvanToken token;
  } cases[] = {
      {R"({"access_token": "abc", "expires": 3600, "expires_in": 60})", true, ZorvanToken("abc", 3600, 60)},
      {R"({"access_token": ""})", true, ZorvanToken("", 0, 0)},
      // Still a token, but "-" must not be taken for a session.
      {R"({"expires": 3600})", false, ZorvanToken("-", 3600, 0)},
      {R"({"access_token": 12345})", false, ZorvanToken("-", 0, 0)},
      {R"({"access_token": null})", false, ZorvanToken("-", 0, 0)},
      {"[]", false, ZorvanToken("-", 0, 0)},
      {"null", false, ZorvanToken("-", 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ZorvanModelToken model;
    EXPECT_EQ(model.parse(json(c.answer)), c.complete);
    // Stops the test before the dereference below if the model holds no token.
    ASSERT_TRUE(model.token().has_value());
    EXPECT_EQ(*model.token(), c.token);
  }
}

TEST(ResponseModelTest, OptionalTextModels) {
  // Each model's text field for a good answer, a missing key and a wrongly typed value.
  struct Case {
    const char* name;
    std::function<std::pair<bool, std::optional<std::string>>(const Value&)> parse;
    const char* good;
    std::string goodText;
    // The web-store order gives an empty text here where the other models give none, so its
    // callers cannot tell a missing token by presence alone.
    std::optional<std::string> missingText;
    // False where the key is required, as for the flash token and the web-store order; the geo-ip
    // and purchase models call an answer complete without it.
    bool missingComplete;
  } cases[] = {
      {"flash token", parseText(&ZorvanModelFlashToken::token), R"({"token": "f1"})", "f1", std::nullopt, false},
      {"web-store order", parseText(&ZorvanModelXsollaPurchase::paymentToken), R"({"payment_token": "p1"})", "p1",
       std::string(), false},
      {"geo-ip", parseText(&ZorvanModelLocale::geoip), R"({"data": "RU"})", "RU", std::nullopt, true},
      {"purchase", parseText(&ZorvanModelPurchase::purchaseToken), R"({"token": "t1"})", "t1", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.parse(json(c.good)), std::pair(true, std::optional<std::string>(c.goodText)));
    // The wrongly typed answers carry the three keys together, so one list serves the four models
    // whichever key they read. The last two are not objects at all.
    for (const char* bad : {R"({})", R"({"token": 5, "payment_token": 5, "data": 5})",
                            R"({"token": null, "payment_token": null, "data": null})", "[]", "7"}) {
      SCOPED_TRACE(bad);
      EXPECT_EQ(c.parse(json(bad)), std::pair(c.missingComplete, c.missingText));
    }
  }
}

// Unlike the account model, which keeps old values when a parse stops, this one drops the earlier
// code when the new answer has none.
TEST(ResponseModelTest, GeoIpClearsAnEarlierCode) {
  ZorvanModelLocale model;
  ASSERT_TRUE(model.parse(json(R"({"data": "RU"})")));
  model.parse(json(R"({"country": "RU"})"));
  EXPECT_FALSE(model.geoip().has_value());
}

// The array is kept as it came: the number and the null count as entries, which gives 3, and
// nothing is filtered by type. The id in the answer is not read into the model.
TEST(ResponseModelTest, SocialFriendsReadsOnlyAnArray) {
  ZorvanModelSocialFriends model;
  ASSERT_TRUE(model.parse(json(R"({"id": 5, "data": [{"uid": "1"}, 2, null]})")));
  ASSERT_TRUE(model.friendsInfo().has_value());
  EXPECT_EQ(model.friendsInfo()->size(), 3u);
  EXPECT_EQ(model.friendsInfo()->front(), json(R"({"uid": "1"})"));
  EXPECT_FALSE(model.id().has_value());

  // An object in place of the array clears the list read before, so stale friends are not left
  // behind.
  model.parse(json(R"({"data": {"uid": "1"}})"));
  EXPECT_FALSE(model.friendsInfo().has_value());
}

// These two models report a complete parse whatever matching names the answer holds, and their
// fields change only through setters.
TEST(ResponseModelTest, ModelsWithoutKeysLeaveTheirFieldsAlone) {
  ZorvanModelInvite invite;
  invite.setName("Ann");
  EXPECT_TRUE(invite.parse(json(R"({"name": "Bob", "uid": "2"})")));
  EXPECT_EQ(invite.name(), "Ann");
  EXPECT_FALSE(invite.uid().has_value());

  ZorvanModelPost post;
  EXPECT_TRUE(post.parse(json(R"({"text": "t"})")));
  EXPECT_FALSE(post.text().has_value());

  // Both invites are alive at this point, and each has an id of its own without any being set.
  ZorvanModelInvite other;
  EXPECT_NE(invite.id(), other.id());
}

TEST(ResponseModelTest, NoAnswerCrashesAnyModel) {
  std::vector<std::unique_ptr<ZorvanModel>> models;
  models.push_back(std::make_unique<ZorvanModelAccount>());
  models.push_back(std::make_unique<ZorvanModelEmpty>());
  models.push_back(std::make_unique<ZorvanModelInvite>());
  models.push_back(std::make_unique<ZorvanModelLocale>());
  models.push_back(std::make_unique<ZorvanModelPost>());
  models.push_back(std::make_unique<ZorvanModelPurchase>());
  models.push_back(std::make_unique<ZorvanModelSocialFriends>());
  models.push_back(std::make_unique<ZorvanModelToken>());
  models.push_back(std::make_unique<ZorvanModelFlashToken>());
  models.push_back(std::make_unique<ZorvanModelTransaction>());
  models.push_back(std::make_unique<ZorvanModelXsollaPurchase>());
  // Guards the list itself: a model added to or dropped from it needs this number changed too.
  ASSERT_EQ(models.size(), 11u);

  // The keys that the answers in the tests above show being read, so that each odd value reaches a
  // field some model looks for.
  const char* keys[] = {"portal_id", "user_game_id", "display_name", "photo",   "data",          "token",
                        "access_token", "expires",  "expires_in",   "transaction_id", "payment_token"};
  // Six answers of different top-level kinds come first; the loop then adds ten objects, each with
  // one odd value under every key. That makes 16 answers for 11 models, or 176 parses.
  std::vector<Value> hostile = {Value(), json("[]"), json("0"), json(R"("text")"), json("true"), json("{}")};
  // The numbers sit at or beyond what a signed 64-bit integer can hold: 18446744073709551615 is
  // the unsigned maximum, and 1e308 is close to the largest double.
  for (Value odd : {Value(), json("-0.0"), json("1e308"), json("-1e308"), json("18446744073709551615"),
                    json("-9223372036854775808"), json("[[[]]]"), json(R"({"a": {"b": null}})"), json(R"("")"),
                    json("false")}) {
    Value answer = Value::object();
    for (const char* key : keys) answer[key] = odd;
    hostile.push_back(answer);
  }
  // A model is reused for the whole list, so a parse also runs over whatever the previous answers
  // left in it.
  for (auto& model : models) {
    for (const auto& answer : hostile) {
      SCOPED_TRACE(answer.dump());
      EXPECT_NO_THROW(model->parse(answer));
    }
  }
}

}  // namespace
}  // namespace zorvan
