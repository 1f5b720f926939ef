/*
 * Holds parseJson and withinNestingLimit to their limits from both sides. Texts go to parseJson,
 * which answers a value or, on refusal, nothing and a JsonError with a kind, a position and a
 * message. Values built in memory go to withinNestingLimit, which is held to the same
 * kMaxNestingDepth.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/json/BoundedJson.h"

namespace zorvan::platform {
namespace {

// Opens every level before closing any, so a depth of 3 gives [[[]]] with an empty innermost
// array.
std::string nested(int depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(BoundedJsonTest, AcceptsOneWholeValueUpToTheNestingLimit) {
  EXPECT_EQ(parseJson(R"( {"a":[1,-2,3.5,"x",true,null],"b":{}} )"),
            (Value{{"a", {1, -2, 3.5, "x", true, nullptr}}, {"b", Value::object()}}));
  EXPECT_EQ(parseJson("\"text\""), Value("text"));
  // A repeated key is not an error: the later value replaces the earlier one.
  EXPECT_EQ(parseJson(R"({"k":1,"k":2})"), (Value{{"k", 2}}));
  auto deepest = parseJson(nested(kMaxNestingDepth));
  ASSERT_TRUE(deepest);
  EXPECT_TRUE(withinNestingLimit(*deepest));
}

TEST(BoundedJsonTest, RefusesByKindAndPositionWithoutQuotingTheText) {
  struct Case {
    std::string text;
    JsonErrorKind kind;
    std::size_t position;
  };
  const std::string secret = "secret-token-value";
  // In the third row the object is itself one level and its prefix takes 5 bytes, so the first
  // bracket too many stands at 5 + kMaxNestingDepth - 1.
  const Case cases[] = {
      {nested(kMaxNestingDepth + 1), JsonErrorKind::tooDeep, kMaxNestingDepth},
      {std::string(200000, '['), JsonErrorKind::tooDeep, kMaxNestingDepth},
      {R"({"a":)" + nested(100000), JsonErrorKind::tooDeep, kMaxNestingDepth + 4},
      {std::string(R"({"ok":true})") + '\0' + "garbage", JsonErrorKind::malformed, 11},
      {std::string(R"({"ok":true})") + '\0', JsonErrorKind::malformed, 11},
      {R"({"ok":true} {"ok":false})", JsonErrorKind::malformed, 13},
      {R"({"access_token":")" + secret, JsonErrorKind::malformed, 0},
      {"", JsonErrorKind::malformed, 0},
      {"\xff", JsonErrorKind::malformed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    JsonError error;
    EXPECT_FALSE(parseJson(c.text, &error));
    EXPECT_EQ(error.kind, c.kind);
    // A row with position 0 leaves the position unchecked.
    if (c.position) {
      EXPECT_EQ(error.position, c.position);
    }
    EXPECT_EQ(error.message().find(secret), std::string::npos);
    EXPECT_EQ(error.message().find("access_token"), std::string::npos);
  }
  JsonError error;
  // The text is 7 bytes long, so a limit of 6 refuses it and a limit of 7 still takes it.
  EXPECT_FALSE(parseJson("[1,2,3]", &error, 6));
  EXPECT_EQ(error.kind, JsonErrorKind::tooLarge);
  EXPECT_TRUE(parseJson("[1,2,3]", nullptr, 7));
}

TEST(BoundedJsonTest, NestingOfABuiltValueIsCheckedWithoutRecursion) {
  Value deep = Value::array();
  // The pointer stays valid because each array gets a single element and is not grown again
  // afterwards.
  Value* innermost = &deep;
  for (int i = 0; i < kMaxNestingDepth; ++i) {
    innermost->push_back(Value::array());
    innermost = &innermost->back();
  }
  // The outer array and the loop's kMaxNestingDepth arrays make one level too many; deep[0] leaves
  // the outer one off and just fits.
  EXPECT_FALSE(withinNestingLimit(deep));
  EXPECT_TRUE(withinNestingLimit(deep[0]));
  EXPECT_TRUE(withinNestingLimit(Value(1)));
}

}  // namespace
}  // namespace zorvan::platform
