/*
 * Feeds put, patch and keep-alive events, as text, to an ObservedValue and compares the outcome
 * and the tree it then holds. Both tests walk a table with a fresh object for each case, seeded by
 * a put at the root where the case needs a starting tree, so no case leans on another. The first
 * table covers how the tree changes, the second covers events that have to be refused with the
 * tree left as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/firebase/ObservedValue.h"

namespace zorvan::platform {
namespace {

using Outcome = ObservedValue::Outcome;

std::string event(const std::string& path, const Value& data) { return Value{{"path", path}, {"data", data}}.dump(); }

// A path of that many keys.
std::string deepPath(std::size_t keys) {
  std::string path;
  for (std::size_t i = 0; i < keys; ++i) path += "/k";
  return path;
}

// Wraps from the inside out, so nested(2) is {"n":{"n":1}} and the 1 sits under as many keys as
// there are levels.
Value nested(int levels) {
  Value value = 1;
  for (int i = 0; i < levels; ++i) value = Value{{"n", value}};
  return value;
}

TEST(ObservedValueTest, PutsAndPatchesApplyAtTheirPathsAsTheDatabaseHoldsThem) {
  struct Case {
    const char* what;
    Value before;
    const char* name;
    std::string data;
    Value after;
    Outcome outcome;
  };
  const Value tree{{"a", {{"b", 1}, {"c", 2}}}, {"d", "x"}};
  const std::vector<Case> cases{
      {"put at the root replaces everything", tree, "put", event("/", 5), 5, Outcome::changed},
      {"put below a missing key makes its parents", nullptr, "put", event("/a/b", 1), Value{{"a", {{"b", 1}}}},
       Outcome::changed},
      {"put below a plain value replaces it", Value{{"d", "x"}}, "put", event("/d/e", true), Value{{"d", {{"e", true}}}},
       Outcome::changed},
      {"put of null removes, and the parents it leaves empty", Value{{"a", {{"b", {{"c", 1}}}}}, {"d", 2}}, "put",
       event("/a/b/c", nullptr), Value{{"d", 2}}, Outcome::changed},
      {"removing the last key leaves null", Value{{"a", {{"b", 1}}}}, "put", event("a/b", nullptr), nullptr,
       Outcome::changed},
      {"an empty object is null", tree, "put", event("/a", Value::object()), Value{{"d", "x"}}, Outcome::changed},
      {"put of the value already there", tree, "put", event("/a/b", 1), tree, Outcome::unchanged},
      {"removing what is not there", tree, "put", event("/q/r", nullptr), tree, Outcome::unchanged},
      {"patch replaces the named children and removes the null ones", tree, "patch",
       event("/a", Value{{"b", 10}, {"c", nullptr}, {"e", {{"f", 1}}}}),
       Value{{"a", {{"b", 10}, {"e", {{"f", 1}}}}}, {"d", "x"}}, Outcome::changed},
      {"patch keys may reach deeper", tree, "patch", event("/", Value{{"a/b", 3}, {"g/h", 4}}),
       Value{{"a", {{"b", 3}, {"c", 2}}}, {"d", "x"}, {"g", {{"h", 4}}}}, Outcome::changed},
      {"keep-alive is no change", tree, "keep-alive", "null", tree, Outcome::ignored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObservedValue value;
    // With a null start no seeding put is sent, so that case also shows a put below the root
    // working as the very first event.
    if (!c.before.is_null()) {
      ASSERT_EQ(value.apply("put", event("/", c.before)), Outcome::changed);
    }
    EXPECT_EQ(value.apply(c.name, c.data), c.outcome);
    // A location that became empty still has a value, which is null; that is not the same as
    // having no value. The check has to stop the test here because the next line dereferences it.
    ASSERT_TRUE(value.value().has_value());
    EXPECT_EQ(*value.value(), c.after);
  }
}

TEST(ObservedValueTest, HostileEventsAreRefusedBeforeAnythingRecursiveAndChangeNothing) {
  struct Case {
    const char* what;
    const char* name;
    std::string data;
  };
  // Path and data count together: 30 keys above 230 levels make 260, which is refused, though the
  // path alone is within bounds. In the patch case 20 keys are followed by a child path of 13 ("k"
  // and twelve more), one over the limit of 32, and its good sibling "fine" must not be applied
  // either.
  const std::vector<Case> cases{
      // 10,000 keys in a 20 KB event: built as nested objects, it overflowed the stack.
      {"a path of 10,000 keys", "put", event(deepPath(10'000), 1)},
      {"a path one key over the database's depth", "put", event(deepPath(ObservedValue::kMaxPathSegments + 1), 1)},
      {"a key longer than the database allows", "put", event("/" + std::string(ObservedValue::kMaxKeyBytes + 1, 'k'), 1)},
      {"data that would sit deeper than the nesting limit", "put", event(deepPath(30), nested(230))},
      {"a patch with one child path past the depth", "patch", event(deepPath(20), Value{{"fine", 1}, {"k" + deepPath(12), 1}})},
      {"a patch whose data is no object", "patch", event("/a", 5)},
      {"a patch of the location itself", "patch", event("/", Value{{"/", 1}})},
      {"no JSON", "put", "{\"path\":"},
      {"no path", "put", R"({"data":1})"},
      {"a path that is no text", "put", R"({"path":5,"data":1})"},
  };
  const Value tree{{"a", {{"b", 1}}}, {"k", "kept"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObservedValue value;
    ASSERT_EQ(value.apply("put", event("/", tree)), Outcome::changed);
    std::string problem;
    EXPECT_EQ(value.apply(c.name, c.data, &problem), Outcome::refused);
    EXPECT_FALSE(problem.empty());
    // The tree holds the text "kept", so finding it in the reason would mean that stored data
    // leaks into the message.
    EXPECT_EQ(problem.find("kept"), std::string::npos);
    EXPECT_EQ(*value.value(), tree);
  }
  // Right at the limits is fine.
  ObservedValue value;
  // Both limits are inclusive. Here 32 keys above 200 levels make 232, which passes where 260 did
  // not.
  EXPECT_EQ(value.apply("put", event(deepPath(ObservedValue::kMaxPathSegments), nested(200))), Outcome::changed);
  EXPECT_EQ(value.apply("put", event("/" + std::string(ObservedValue::kMaxKeyBytes, 'k'), 1)), Outcome::changed);
}

}  // namespace
}  // namespace zorvan::platform
