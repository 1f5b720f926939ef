#include <gtest/gtest.h>

#include <random>

#include "telemetry/achievements/PlaySessionRuns.h"

namespace zorvan {
namespace {

// The rules on a plain list of sessions, as the achievements state them.
std::int64_t listLengthStartedAfter(const std::vector<ZorvanTimeSession>& list, std::int64_t time) {
  std::int64_t sum = 0;
  for (const auto& s : list) {
    if (s.startTime() > time) sum += s.calculate();
  }
  return sum;
}

// Sessions as ticks make them: mostly ten seconds back to back, sometimes nine or eleven (the
// tick fell on the other side of a second), gaps between stretches of play, and lone sessions of
// no length.
std::vector<ZorvanTimeSession> tickSessions(std::mt19937& random, std::int64_t from, int count) {
  std::vector<ZorvanTimeSession> out;
  std::int64_t at = from;
  for (int i = 0; i < count; ++i) {
    const auto roll = random() % 100;
    if (roll < 3) at += 1 + random() % 5000;  // a pause in play
    const std::int64_t length = roll < 8 ? 9 + static_cast<std::int64_t>(random() % 3) : (roll < 9 ? 0 : 10);
    out.emplace_back(at, at + length);
    at += length;
  }
  return out;
}

TEST(PlaySessionRunsTest, AnswerAsTheListOfSessionsTheyHoldAtEveryBoundary) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    auto list = tickSessions(random, 1'700'000'000, 400);
    PlaySessionRuns runs;
    for (const auto& s : list) runs.append(s);
    ASSERT_EQ(runs.sessions(), list);
    EXPECT_LT(runs.runs().size(), list.size() / 2) << "back-to-back sessions share runs";

    // Every start and stop and the seconds around them, as window edges and as trimming limits.
    std::vector<std::int64_t> edges;
    for (const auto& s : list) {
      for (auto t : {s.startTime(), s.stopTime()}) {
        for (auto d : {-1, 0, 1}) edges.push_back(t + d);
      }
    }
    for (auto edge : edges) {
      ASSERT_EQ(runs.lengthStartedAfter(edge), listLengthStartedAfter(list, edge)) << edge;
    }
    for (std::size_t i = 0; i < edges.size(); i += 97) {
      auto trimmed = runs;
      trimmed.removeEndedBefore(edges[i]);
      auto expected = list;
      std::erase_if(expected, [&](const ZorvanTimeSession& s) { return s.stopTime() < edges[i]; });
      ASSERT_EQ(trimmed.sessions(), expected) << edges[i];
    }
  }
}

TEST(PlaySessionRunsTest, ARunReadBackMustBeSoundAndInOrder) {
  struct Case {
    const char* name;
    Value stored;
    bool taken;
  };
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      {"a run", Value::array({3, 1'700'000'000, 10, 360}), true},
      {"a lone session of no length", Value::array({3, 1'700'000'000, 0, 1}), true},
      {"a lone session from an old list that ran backwards", Value::array({3, 1'700'000'000, -5, 1}), true},
      {"no sessions", Value::array({3, 1'700'000'000, 10, 0}), false},
      {"many sessions of no length", Value::array({3, 1'700'000'000, 0, 2}), false},
      {"past the end of time", Value::array({3, big - 100, 10, 11}), false},
      {"a negative sequence", Value::array({-1, 1'700'000'000, 10, 1}), false},
      {"a text among the numbers", Value::array({3, "1700000000", 10, 1}), false},
      {"a fraction", Value::array({3, 1.5, 10, 1}), false},
      {"three fields", Value::array({3, 1'700'000'000, 10}), false},
      {"an object", Value{{"start", 1}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaySessionRun::decode(c.stored).has_value(), c.taken);
  }

  // Sessions of an old list with lengths at the ends of the range add up without overflowing.
  PlaySessionRuns extreme;
  extreme.append(ZorvanTimeSession(0, big));
  extreme.append(ZorvanTimeSession(1, big));
  extreme.append(ZorvanTimeSession(big, 0));
  EXPECT_EQ(extreme.lengthStartedAfter(-1), big - 1) << "summed in order, the first two would overflow";
  EXPECT_EQ(extreme.lengthStartedAfter(1), -big);
  extreme.removeEndedBefore(big);
  EXPECT_EQ(extreme.sessions(), (std::vector<ZorvanTimeSession>{{0, big}, {1, big}}));

  PlaySessionRuns runs;
  runs.appendRun(*PlaySessionRun::decode(Value::array({5, 100, 10, 2})));
  runs.appendRun(*PlaySessionRun::decode(Value::array({4, 200, 10, 2})));  // out of order
  runs.appendRun(*PlaySessionRun::decode(Value::array({9, 300, 10, 1})));
  ASSERT_EQ(runs.runs().size(), 2u);
  EXPECT_EQ(runs.nextSequence(), 10);
  EXPECT_EQ(runs.lengthStartedAfter(0), 30);
}

}  // namespace
}  // namespace zorvan
