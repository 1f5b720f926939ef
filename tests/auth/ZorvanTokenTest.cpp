/*
 * Pins how a token is built from parsed JSON, redirect data and a keyed archive, and how one token
 * updates another. The rule running through the readers is that bad input never fails: an unusable
 * access token becomes "-" and an unusable number becomes 0, each field judged by itself. Having
 * no access token at all is a separate state, which the expectations keep apart from "-".
 */
#include <gtest/gtest.h>

#include <zorvan/ZorvanToken.h>

namespace zorvan {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the token's own namespace
// and outside the unnamed one below. A missing access token prints as none without quotes, which a
// failure message can't confuse with the text "-".
void PrintTo(const ZorvanToken& token, std::ostream* os) {
  *os << "{" << (token.accessToken() ? "\"" + *token.accessToken() + "\"" : "none") << ", " << token.expires() << ", "
      << token.expiresIn() << "}";
}

namespace {

TEST(ZorvanTokenTest, FromJson) {
  struct Case {
    const char* name;
    // Empty optional and empty dictionary differ: the first yields no access token, the second
    // yields "-".
    std::optional<Value> json;
    ZorvanToken expected;
  } cases[] = {
      {"no dictionary", std::nullopt, ZorvanToken(std::nullopt, 0, 0)},
      {"empty dictionary", Value::object(), ZorvanToken("-", 0, 0)},
      {"full answer", Value::parse(R"({"access_token": "abc", "expires": 3600, "expires_in": 60, "x": 1})"),
       ZorvanToken("abc", 3600, 60)},
      {"access token as a number", Value::parse(R"({"access_token": 42})"), ZorvanToken("-", 0, 0)},
      {"access token null", Value::parse(R"({"access_token": null})"), ZorvanToken("-", 0, 0)},
      {"expires as text", Value::parse(R"({"access_token": "a", "expires": "3600"})"), ZorvanToken("a", 0, 0)},
      {"fractions cut towards zero", Value::parse(R"({"access_token": "a", "expires": 3600.9, "expires_in": -59.9})"),
       ZorvanToken("a", 3600, -59)},
      {"numbers out of range", Value::parse(R"({"access_token": "a", "expires": 1e300, "expires_in": 18446744073709551615})"),
       ZorvanToken("a", 0, 0)},
      {"edges of the range", Value::parse(R"({"access_token": "a", "expires": 9223372036854775807, "expires_in": -9223372036854775808})"),
       ZorvanToken("a", INT64_MAX, INT64_MIN)},
      {"booleans are not numbers", Value::parse(R"({"access_token": "a", "expires": true})"), ZorvanToken("a", 0, 0)},
      {"not a dictionary", Value::parse("[1, 2]"), ZorvanToken("-", 0, 0)},
  };
  for (const auto& c : cases) {
    // Names the failing row, since every row shares the same expectation line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZorvanToken::fromJson(c.json), c.expected);
  }
}

TEST(ZorvanTokenTest, FromUrlDataKeepsOnlyTheTokenKeys) {
  // Redirect values are texts, so only the access token survives.
  auto token = ZorvanToken::fromUrlData(
      Value::parse(R"({"access_token": "t0k", "expires": "3600", "state": "x", "expires_in": "60"})"));
  EXPECT_EQ(token, ZorvanToken("t0k", 0, 0));

  // Without an access token the result is still a token, holding "-" and zeros.
  EXPECT_EQ(ZorvanToken::fromUrlData(Value::parse(R"({"code": "c"})")), ZorvanToken("-", 0, 0));
  EXPECT_EQ(ZorvanToken::fromUrlData(Value()), ZorvanToken("-", 0, 0));
}

TEST(ZorvanTokenTest, UpdateCopiesOnlyTheAccessToken) {
  ZorvanToken mine("old", 5, 6);
  mine.update(ZorvanToken("new", 99, 98));
  EXPECT_EQ(mine, ZorvanToken("new", 5, 6));

  // Absence is copied too: "new" is cleared rather than kept, while 5 and 6 stay.
  mine.update(ZorvanToken::fromJson(std::nullopt));
  EXPECT_EQ(mine, ZorvanToken(std::nullopt, 5, 6));
}

TEST(ZorvanTokenTest, KeyedArchive) {
  struct Case {
    const char* name;
    ZorvanToken token;
    ZorvanToken readBack;
  } cases[] = {
      {"every field", ZorvanToken("abc", 3600, -1), ZorvanToken("abc", 3600, -1)},
      {"no access token is read back as \"-\"", ZorvanToken(std::nullopt, 1, 2), ZorvanToken("-", 1, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value archive = Value::object();
    c.token.encode(archive);
    // The round trip loses one distinction, as an absent access token comes back as "-".
    EXPECT_EQ(ZorvanToken::fromCoder(archive), c.readBack);
  }

  // Starts as a default value, not an object, so encode has to turn it into a dictionary itself.
  Value archive;
  ZorvanToken("abc", 1, 2).encode(archive);
  EXPECT_EQ(archive, Value::parse(R"({"access_token": "abc", "expires": 1, "expires_in": 2})"));

  EXPECT_EQ(ZorvanToken::fromCoder(Value::parse(R"({"expires": 7})")), ZorvanToken("-", 7, 0));
  // No conversion between kinds: the number 5 gives "-", and the text "7" gives 0.
  EXPECT_EQ(ZorvanToken::fromCoder(Value::parse(R"({"access_token": 5, "expires": "7"})")), ZorvanToken("-", 0, 0));
  EXPECT_EQ(ZorvanToken::fromCoder(Value::parse("null")), ZorvanToken("-", 0, 0));
}

}  // namespace
}  // namespace zorvan
