#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "analytics/AnalyticsFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "telemetry/analytics/ZorvanAnalyticsBuffer.h"

namespace zorvan {
namespace {

using ::testing::ElementsAre;
using testing::AnalyticsFixture;

// The offline buffer as the fan-out keeps it in user defaults: one row per event name.
class OfflineBufferTest : public AnalyticsFixture {
 protected:
  void SetUp() override {
    AnalyticsFixture::SetUp();
    analytics()->initialize(true, nullptr);
    network_->online = false;
  }
  std::shared_ptr<platform::UserDefaults> defaults() { return platform::standardUserDefaults(); }
  std::vector<std::string> rows() { return defaults()->keys("analytics_buffer"); }
  std::vector<std::string> storageWrites() { return timeline_->withPrefix("storage "); }
  std::vector<std::string> sentToFirebase() {
    std::vector<std::string> out;
    for (const auto& entry : sinks_->entries()) {
      if (entry.rfind("firebase logEvent ", 0) == 0) out.push_back(entry.substr(18));
    }
    return out;
  }
};

TEST_F(OfflineBufferTest, AnEventWritesOnlyItsOwnRowAndOnlyWhenItsEntryChanges) {
  for (int i = 0; i < 50; ++i) track("level_" + std::to_string(i), Value{{"score", i}});
  ASSERT_EQ(rows().size(), 50u);
  timeline_->clear();

  track("level_7", Value{{"score", 7}});  // the same entry, tracked at the same moment
  EXPECT_THAT(storageWrites(), ::testing::IsEmpty());
  track("level_7", Value{{"score", 70}});
  clock_->advance(std::chrono::seconds(1));
  track("level_8", Value{{"score", 8}});  // the same values, later: its time changes
  EXPECT_THAT(storageWrites(), ElementsAre("storage saveDictionary analytics_buffer/level_7",
                                           "storage saveDictionary analytics_buffer/level_8"));
  const auto row = defaults()->object("analytics_buffer/level_7");
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)["properties"]["score"], 70);
  EXPECT_EQ((*row)["tracked_at"], clock_->secondsSince1970() - 1);

  // Going online sends them and removes every row.
  network_->online = true;
  timeline_->clear();
  track("online");
  EXPECT_EQ(sentToFirebase().size(), 51u);
  EXPECT_EQ(storageWrites().size(), 50u);
  EXPECT_TRUE(rows().empty());
}

TEST_F(OfflineBufferTest, ABufferStoredWholeByAnEarlierVersionIsReadAndMovedIntoRows) {
  defaults()->set("analytics_buffer", Value{{"a", {{"n", 1}}}, {"b", {{"n", 2}}}, {"not a dictionary", 5}});
  // A row is newer than the whole buffer beside it (a move that stopped half-way).
  defaults()->set("analytics_buffer/a", Value{{"properties", {{"n", 10}}}, {"tracked_at", 1'700'000'000.0}});
  restart();
  analytics()->initialize(true, nullptr);

  EXPECT_EQ(*analytics()->buffer()->getValues(), (Value{{"a", {{"n", 10}}}, {"b", {{"n", 2}}}}));
  EXPECT_THAT(rows(), ElementsAre("analytics_buffer/a", "analytics_buffer/b"));
  EXPECT_EQ(defaults()->object("analytics_buffer/b"), (Value{{"properties", {{"n", 2}}}}));

  // The next event that goes out takes them along, the one of unknown time first.
  network_->online = true;
  track("c");
  EXPECT_THAT(sentToFirebase(), ElementsAre("b", "a", "c"));
  EXPECT_TRUE(rows().empty());
}

TEST_F(OfflineBufferTest, TamperedOrSurplusRowsAreDroppedWhenTheBufferIsRead) {
  const Value bad[] = {
      Value{{"tracked_at", 1.0}},                                // no properties
      Value{{"properties", "text"}},                             // properties of another kind
      Value{{"properties", Value::object()}, {"tracked_at", "soon"}},  // a time that is no number
  };
  for (std::size_t i = 0; i < std::size(bad); ++i) defaults()->set("analytics_buffer/bad" + std::to_string(i), bad[i]);
  defaults()->set("analytics_buffer/not a row", Value::array({1}));
  // More rows than the buffer keeps: the longest waiting go.
  const std::size_t over = ZorvanAnalyticsBuffer::kMaxEvents + 5;
  for (std::size_t i = 0; i < over; ++i) {
    defaults()->set("analytics_buffer/e" + std::to_string(i),
                    Value{{"properties", {{"i", i}}}, {"tracked_at", 1'700'000'000.0 + static_cast<double>(i)}});
  }
  restart();
  analytics()->initialize(true, nullptr);

  const auto kept = analytics()->buffer()->bufferedEvents();
  ASSERT_EQ(kept.size(), ZorvanAnalyticsBuffer::kMaxEvents);
  EXPECT_EQ(kept.front().name, "e5");
  EXPECT_EQ(kept.back().name, "e104");
  EXPECT_EQ(kept.back().trackedAt, 1'700'000'104.0);
  EXPECT_TRUE(log_->contains("analytics buffer: 3 unreadable stored entries were removed"));
  EXPECT_TRUE(log_->contains("analytics buffer is full: dropped the oldest event e4"));
  // What was dropped is gone from storage too; a value that is no dictionary is no row of ours.
  EXPECT_EQ(rows().size(), ZorvanAnalyticsBuffer::kMaxEvents + 1);
  EXPECT_FALSE(defaults()->object("analytics_buffer/bad0"));
  EXPECT_FALSE(defaults()->object("analytics_buffer/e0"));
}

}  // namespace
}  // namespace zorvan
