/*
 * Checks the length and stored form of a time session, and the cache that skips an action when its
 * value hasn't changed. Sessions are taken through extreme numbers and damaged archives, where the
 * answer must be a clamped length or no session. The cache tests follow its state step by step,
 * because whether an action runs depends on the last value recorded under the same key.
 */
#include <gtest/gtest.h>

#include <zorvan/ZorvanCache.h>
#include <zorvan/ZorvanTimeSession.h>

namespace zorvan {
namespace {

TEST(TimeSessionTest, Length) {
  EXPECT_EQ(ZorvanTimeSession(100, 160).calculate(), 60);
  EXPECT_EQ(ZorvanTimeSession(160, 100).calculate(), -60);
  EXPECT_EQ(ZorvanTimeSession().calculate(), 0);
  // A corrupt stored record must not overflow.
  EXPECT_EQ(ZorvanTimeSession(INT64_MIN, INT64_MAX).calculate(), INT64_MAX);
  // -2 minus INT64_MAX is one below INT64_MIN, so this is the smallest overflow on the negative
  // side, and it must clamp too.
  EXPECT_EQ(ZorvanTimeSession(INT64_MAX, -2).calculate(), INT64_MIN);
}

TEST(TimeSessionTest, KeyedArchive) {
  Value archive;
  ZorvanTimeSession(1700000000, 1700000600).encode(archive);
  EXPECT_EQ(archive, Value::parse(R"({"_startTime": 1700000000, "_stopTime": 1700000600})"));
  EXPECT_EQ(ZorvanTimeSession::fromCoder(archive), ZorvanTimeSession(1700000000, 1700000600));

  // A number has to be whole and fit a signed 64-bit integer: 100.0 is read as 100 and 100.5 is
  // refused. 18446744073709551615 is refused as well, where a plain cast would turn it into -1.
  // Texts aren't converted, and both keys must be present.
  struct Case {
    const char* archive;
    std::optional<ZorvanTimeSession> session;
  } cases[] = {
      {R"({"_startTime": -5, "_stopTime": 9223372036854775807})", ZorvanTimeSession(-5, INT64_MAX)},
      {R"({"_startTime": 100.0, "_stopTime": 160})", ZorvanTimeSession(100, 160)},
      {R"({"_startTime": 100})", std::nullopt},
      {R"({"_stopTime": 160})", std::nullopt},
      {R"({"_startTime": "100", "_stopTime": 160})", std::nullopt},
      {R"({"_startTime": 100.5, "_stopTime": 160})", std::nullopt},
      {R"({"_startTime": 100, "_stopTime": 18446744073709551615})", std::nullopt},
      {R"({"_startTime": null, "_stopTime": null})", std::nullopt},
      {R"({"startTime": 100, "stopTime": 160})", std::nullopt},
      {"[100, 160]", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    EXPECT_EQ(ZorvanTimeSession::fromCoder(Value::parse(c.archive)), c.session);
  }
}

TEST(CacheTest, RunsTheActionOnlyForAChangedValue) {
  ZorvanCache cache;
  int runs = 0;
  auto action = [&] { ++runs; };
  // The steps share one cache, so their order matters. Key "c" shows that an empty value differs
  // from no value: it runs the action once and is then skipped.
  struct Step {
    const char* value;
    const char* key;
    int runsAfter;
  } steps[] = {
      {"1", "a", 1}, {"1", "a", 1},  // unchanged: skipped
      {"2", "a", 2},                 // new value
      {"1", "a", 3},                 // the first value again is a change too
      {"1", "b", 4},                 // keys are independent
      {"", "c", 5},  {"", "c", 5},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.key) + "=" + s.value);
    cache.doAction(action, s.value, s.key);
    EXPECT_EQ(runs, s.runsAfter);
  }
  EXPECT_EQ(cache.data(), (std::map<std::string, std::string>{{"a", "1"}, {"b", "1"}, {"c", ""}}));
}

TEST(CacheTest, TheValueIsRecordedAfterTheActionRan) {
  ZorvanCache cache;
  std::map<std::string, std::string> seenDuringAction;
  // The copy is taken inside the action, so it shows what the cache held before "v" was recorded.
  cache.doAction([&] { seenDuringAction = cache.data(); }, "v", "k");
  EXPECT_TRUE(seenDuringAction.empty());
  EXPECT_EQ(cache.data().at("k"), "v");
}

}  // namespace
}  // namespace zorvan
