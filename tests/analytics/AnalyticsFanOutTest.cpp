/*
 * Drives the analytics fan-out from a tracked event to its sinks and checks what each receives:
 * Firebase, Adjust and TikTok through recording fakes, the monitoring service through the
 * emulator. Online and with consent an event goes straight out; otherwise it waits in a stored
 * buffer that is emptied ahead of the next event that can go. start() has to come before tracking,
 * because earlier events are dropped. track() returns once the fan-out is idle, so the recorded
 * sink calls can be read at once, while monitoring requests arrive later and need
 * waitForMonitoring() first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "analytics/AnalyticsFixture.h"
#include "support/Gate.h"
#include "platform/defaults/UserDefaults.h"
#include "telemetry/analytics/ZorvanAnalyticsBuffer.h"

namespace zorvan {
namespace {

using ::testing::ElementsAre;
using testing::AnalyticsFixture;

class AnalyticsFanOutTest : public AnalyticsFixture {
 protected:
  void start(bool consent = true) { analytics()->initialize(consent, nullptr); }
  // Keeps only event calls of the three recorded sinks, in the order they happened across all
  // three. Other calls, such as setUserGameId or setDeviceId, are filtered out; the monitoring
  // copy is read from the emulator instead.
  std::vector<std::string> eventsSent() {
    std::vector<std::string> out;
    for (const auto& entry : sinks_->entries()) {
      if (entry.rfind("firebase logEvent ", 0) == 0 || entry.rfind("adjust trackEvent ", 0) == 0 ||
          entry.rfind("tiktok trackEvent ", 0) == 0) {
        out.push_back(entry);
      }
    }
    return out;
  }
  // Names come in arrival order, so tests that expect several events use the sorted form. An event
  // without a type shows up as an empty string rather than being skipped.
  std::vector<std::string> monitoredNames() {
    std::vector<std::string> out;
    for (const auto& e : monitoring()) out.push_back(e.value("event_type", ""));
    return out;
  }
  // The monitoring service's copy of the event (requests may arrive in any order).
  Value monitored(const std::string& name) {
    for (const auto& e : monitoring()) {
      if (e.value("event_type", "") == name) return e;
    }
    // A missing event fails the test but does not stop it: the empty object lets the caller's
    // lookups run on.
    ADD_FAILURE() << "no monitoring event " << name;
    return Value::object();
  }
  std::vector<std::string> sortedMonitoredNames() {
    auto names = monitoredNames();
    std::sort(names.begin(), names.end());
    return names;
  }
  // Looks at the rows in user defaults, not at the buffer object in memory, so it tells whether a
  // new process would find something to send.
  bool bufferStored() { return !platform::standardUserDefaults()->keys("analytics_buffer").empty(); }
};

TEST_F(AnalyticsFanOutTest, AnEventGoesToTheFourSinksInOrderWithTheBasePropertiesWinning) {
  start();
  analytics()->setUserGameId(42);
  // Setting the user id calls Firebase and TikTok as well; clearing leaves only what the event
  // itself causes.
  sinks_->clear();
  track("level_up", Value{{"level", 3}, {"user_id", "game"}, {"sdk_version", "9"}, {"from", "game"}});
  ASSERT_TRUE(waitForMonitoring(1));

  EXPECT_THAT(eventsSent(),
              ElementsAre("firebase logEvent level_up", "adjust trackEvent level_up", "tiktok trackEvent level_up"));
  // The game's user_id "game" and sdk_version "9" lose to the base values, and the numeric id 42
  // travels as the string "42". "from" is no base property for these sinks, so the game's value
  // stays; the monitoring copy below overrides it.
  const Value expected{{"level", 3},          {"user_id", "42"},       {"sdk_version", "1.54.5"},
                       {"from", "game"},      {"appsflyer_id", ""},    {"bundle_id", "com.tarvo.game"},
                       {"idfv", kDeviceId}};
  EXPECT_EQ(sinks_->last("firebase logEvent level_up"), expected);
  EXPECT_EQ(sinks_->last("adjust trackEvent level_up"), expected);
  EXPECT_EQ(sinks_->last("tiktok trackEvent level_up"), expected);

  Value body = monitoring().at(0);
  EXPECT_EQ(body["type"], "events");
  EXPECT_EQ(body["event_type"], "level_up");
  EXPECT_EQ(body["device_id"], kDeviceId);
  EXPECT_EQ(body["from"], "sdk");  // even when the game passed another
  EXPECT_EQ(body["user_id"], "42");
  EXPECT_EQ(body["level"], 3);
  // Without a configured project or a known Adjust id the keys are absent, not empty, unlike
  // appsflyer_id above.
  EXPECT_FALSE(body.contains("project_id"));
  EXPECT_FALSE(body.contains("adjust_id"));
}

TEST_F(AnalyticsFanOutTest, TheMonitoringEventCarriesTheProjectAndTheAdjustDeviceIdWhenKnown) {
  config_->values["ZorvanAnalyticsProjectId"] = "project-7";
  adjust_->setAdid("adid-1");
  start();
  track("a");
  ASSERT_TRUE(waitForMonitoring(1));
  EXPECT_EQ(monitoring().at(0)["project_id"], "project-7");
  EXPECT_EQ(monitoring().at(0)["adjust_id"], "adid-1");
}

TEST_F(AnalyticsFanOutTest, EventsBeforeTheStartAreDroppedAndNoSinkRunsOnTheCallersThread) {
  track("early");
  start();
  track("late");
  ASSERT_TRUE(waitForMonitoring(1));
  // "early" is neither sent nor kept for later: had it been buffered, it would have gone out along
  // with "late".
  EXPECT_THAT(monitoredNames(), ElementsAre("late"));
  for (const auto& call : sinks_->calls()) {
    // Only calls that name the event are held to the thread rule; calls made while starting are
    // not covered.
    if (call.entry.find("late") != std::string::npos) {
      EXPECT_NE(call.thread, std::this_thread::get_id());
    }
  }
}

TEST_F(AnalyticsFanOutTest, WithoutConsentEventsWaitAndGoOutFirstOnceConsentIsGiven) {
  start(false);
  track("sdk_eula_show");
  EXPECT_TRUE(eventsSent().empty());
  EXPECT_TRUE(bufferStored());
  EXPECT_TRUE(timeline_->contains("storage saveDictionary analytics_buffer/sdk_eula_show"));

  analytics()->setEulaAccepted(true);
  track("sdk_eula_accepted");
  // Both events count here: the one that waited for consent and the one tracked after it.
  ASSERT_TRUE(waitForMonitoring(2));
  EXPECT_THAT(sortedMonitoredNames(), ElementsAre("sdk_eula_accepted", "sdk_eula_show"));
  EXPECT_THAT(eventsSent(), ElementsAre("firebase logEvent sdk_eula_show", "adjust trackEvent sdk_eula_show",
                                        "tiktok trackEvent sdk_eula_show", "firebase logEvent sdk_eula_accepted",
                                        "adjust trackEvent sdk_eula_accepted", "tiktok trackEvent sdk_eula_accepted"));
  // The device id reaches Firebase only with consent: with the first flush after it.
  const auto entries = sinks_->entries();
  const auto deviceId = std::find(entries.begin(), entries.end(), "firebase setDeviceId " + std::string(kDeviceId));
  ASSERT_NE(deviceId, entries.end());
  // Both sides are positions in the same snapshot, so this proves that the buffered event had
  // passed the last of the recorded sinks before the device id was set.
  EXPECT_GT(deviceId - entries.begin(),
            std::find(entries.begin(), entries.end(), "tiktok trackEvent sdk_eula_show") - entries.begin());
  EXPECT_FALSE(bufferStored());
}

TEST_F(AnalyticsFanOutTest, OfflineEventsKeepTheLatestOfEachNameAndGoOutBeforeTheNextOnlineOne) {
  start();
  network_->online = false;
  track("a", Value{{"n", 1}});
  track("b", Value{{"n", 2}});
  analytics()->setUserGameId(5);  // a buffered entry keeps the base properties of its moment
  track("a", Value{{"n", 3}});
  EXPECT_TRUE(eventsSent().empty());
  auto buffered = *analytics()->buffer()->getValues();
  // Three events were tracked but two entries remain, since the second "a" (n = 3) replaced the
  // first. "b" was tracked before any user id was set and therefore has none.
  EXPECT_EQ(buffered.size(), 2u);
  EXPECT_EQ(buffered["a"]["n"], 3);
  EXPECT_EQ(buffered["a"]["user_id"], "5");
  EXPECT_FALSE(buffered["b"].contains("user_id"));

  network_->online = true;
  // The id changes once more before the flush. "a" must still go out with "5", which shows that
  // the flush does not refresh the properties of buffered entries; only "c" gets "6".
  analytics()->setUserGameId(6);
  track("c");
  ASSERT_TRUE(waitForMonitoring(3));
  EXPECT_THAT(sortedMonitoredNames(), ElementsAre("a", "b", "c"));
  // The longest waiting first: "a" was tracked again after "b".
  EXPECT_THAT(eventsSent(), ElementsAre("firebase logEvent b", "adjust trackEvent b", "tiktok trackEvent b",
                                        "firebase logEvent a", "adjust trackEvent a", "tiktok trackEvent a",
                                        "firebase logEvent c", "adjust trackEvent c", "tiktok trackEvent c"));
  EXPECT_EQ(monitored("a")["n"], 3);
  EXPECT_EQ(monitored("a")["user_id"], "5");
  EXPECT_FALSE(monitored("b").contains("user_id"));
  EXPECT_EQ(monitored("c")["user_id"], "6");
  EXPECT_FALSE(bufferStored());
}

TEST_F(AnalyticsFanOutTest, ARestartBetweenBufferingAndSendingLosesNothing) {
  start();
  network_->online = false;
  track("a", Value{{"n", 1}});
  track("b", Value{{"nested", Value{{"x", Value::array({1, nullptr, "y"})}}}, {"gone", nullptr}});
  // The new container has a new buffer object, so "a" and "b" can only come back from storage.
  // network_ survives the restart and can be switched before start().
  restart();
  network_->online = true;
  start();
  track("c");
  ASSERT_TRUE(waitForMonitoring(3));
  EXPECT_THAT(sortedMonitoredNames(), ElementsAre("a", "b", "c"));
  // A null has no stored form: it is left out, the rest of the value kept.
  EXPECT_EQ(monitored("b")["nested"], (Value{{"x", Value::array({1, "y"})}}));
  EXPECT_FALSE(monitored("b").contains("gone"));
}

TEST_F(AnalyticsFanOutTest, AnOnlineEventWithNothingBufferedWritesNothingToStorage) {
  start();
  track("a");
  track("b");
  ASSERT_TRUE(waitForMonitoring(2));
  // The timeline covers the whole test, so this also rules out a storage write when an empty
  // buffer is flushed.
  EXPECT_TRUE(timeline_->withPrefix("storage").empty());
}

TEST_F(AnalyticsFanOutTest, TheBufferIsBoundedDroppingTheOldestEntryWithALogLine) {
  start();
  network_->online = false;
  // The bound is inclusive, so this tracks one name more than fits: with a limit of 100 these are
  // e0 to e100, and e0 has to go.
  for (std::size_t i = 0; i <= ZorvanAnalyticsBuffer::kMaxEvents; ++i) track("e" + std::to_string(i));
  auto buffered = *analytics()->buffer()->getValues();
  EXPECT_EQ(buffered.size(), ZorvanAnalyticsBuffer::kMaxEvents);
  EXPECT_FALSE(buffered.contains("e0"));
  EXPECT_TRUE(buffered.contains("e1"));
  EXPECT_TRUE(timeline_->contains("log Zorvan error: analytics buffer is full: dropped the oldest event e0"));

  // Replacing an entry (tracked again later) makes it the newest; a few large ones push out the
  // oldest by size.
  clock_->advance(std::chrono::seconds(1));
  track("e1");
  // Three such blobs together stay 3000 bytes below the limit, which leaves little room for the
  // small entries beside them.
  const std::string large(ZorvanAnalyticsBuffer::kMaxBytes / 3 - 1000, 'x');
  for (int i = 0; i < 3; ++i) track("big" + std::to_string(i), Value{{"blob", large}});
  buffered = *analytics()->buffer()->getValues();
  EXPECT_TRUE(buffered.contains("e1"));
  EXPECT_FALSE(buffered.contains("e2"));
  // The slack of 200 bytes keeps the check independent of exactly how the buffer counts the JSON
  // around its entries.
  EXPECT_LE(buffered.dump().size(), ZorvanAnalyticsBuffer::kMaxBytes + 200);

  // One event larger than the whole buffer is not kept at all.
  track("huge", Value{{"blob", std::string(ZorvanAnalyticsBuffer::kMaxBytes + 1, 'x')}});
  EXPECT_FALSE(analytics()->buffer()->getValues()->contains("huge"));
  EXPECT_TRUE(timeline_->contains("log Zorvan error: analytics buffer: the event huge is too large to keep"));
}

TEST_F(AnalyticsFanOutTest, TheReceiptReachesOnlyTheMonitoringServiceAndNoLogLine) {
  const std::string receipt = "MIIT" + std::string(3000, 'r') + "==";
  start();
  network_->online = false;
  // Tracked offline on purpose: the receipt takes the longest way, through the buffer and storage,
  // before the next online event flushes it.
  track("sdk_purchase_start", Value{{"purchase_token", receipt}});
  network_->online = true;
  track("sdk_online");
  ASSERT_TRUE(waitForMonitoring(2));
  EXPECT_EQ(monitored("sdk_purchase_start")["purchase_token"], receipt);
  EXPECT_FALSE(sinks_->last("adjust trackEvent sdk_purchase_start").contains("purchase_token"));
  EXPECT_FALSE(sinks_->last("tiktok trackEvent sdk_purchase_start").contains("purchase_token"));
  for (const auto& line : timeline_->entries()) {
    if (line.rfind("storage saveDictionary analytics_buffer/", 0) == 0) continue;  // the one stored copy
    // Searching for the first 40 characters also finds a receipt that was cut short in a log line.
    EXPECT_EQ(line.find(receipt.substr(0, 40)), std::string::npos) << line.substr(0, 120);
  }
}

TEST_F(AnalyticsFanOutTest, AFailedMonitoringSendIsLoggedAndNotBufferedAgain) {
  emulator_.setFault("/monitoring/events", emulator::Fault::error(500, 500, "down"));
  start();
  track("a");
  // track() returns when the fan-out has handed the event on, but the failed response comes later,
  // so the test waits for the log line itself.
  ASSERT_TRUE(
      runUntil([&] { return !timeline_->withPrefix("log Zorvan error: TrackEventTrackAnalytics error").empty(); }));
  // The other sinks get the event whether or not the monitoring request succeeds. Memory and
  // storage are both checked below, because a failed send must leave nothing to repeat.
  EXPECT_THAT(eventsSent(), ElementsAre("firebase logEvent a", "adjust trackEvent a", "tiktok trackEvent a"));
  EXPECT_TRUE(analytics()->buffer()->getValues()->empty());
  EXPECT_FALSE(bufferStored());
}

TEST_F(AnalyticsFanOutTest, ABurstBeyondTheHandOffIsDroppedCountedAndReportedOnceWithoutHoldingTheGame) {
  testing::Gate gate;
  // Declared after the gate, so it is destroyed before it, whichever assertion ends the test.
  testing::OpenAtEnd openAtEnd{gate};
  firebase_->beforeLogEvent = [&gate](const std::string& name) {
    // Blocks on this one name only; events that reach Firebase later pass straight through.
    if (name == "first") gate.pass();
  };
  start();
  // Calls trackEvent directly, because track() waits for an idle fan-out and the closed gate
  // prevents that.
  analytics()->trackEvent("first");
  ASSERT_TRUE(gate.waitEntered());  // the fan-out is stuck in a sink

  network_->online = false;  // what gets through is kept in the buffer, one entry per name
  constexpr std::size_t kOver = 10;
  // The burst runs on a thread of its own, so a trackEvent that blocks on a full queue shows up in
  // the bounded wait below.
  auto burst = std::async(std::launch::async, [&] {
    for (std::size_t i = 0; i < ZorvanAnalytics::kMaxQueuedEvents + kOver; ++i) {
      analytics()->trackEvent("burst", Value{{"i", i}});
    }
  });
  ASSERT_EQ(burst.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the game's thread was held";
  gate.open();
  ASSERT_TRUE(analytics()->waitUntilIdle());

  // Ten refused events give one line with their count, not ten lines.
  EXPECT_EQ(timeline_->withPrefix("log Zorvan error: 10 analytics events were dropped: they came faster than they "
                                  "could be sent")
                .size(),
            1u);
  // "first" has already left the queue, so the burst fills it with i = 0 up to the limit minus
  // one, and the last ten are refused. The newest event is dropped here, whereas the buffer drops
  // its oldest.
  EXPECT_EQ((*analytics()->buffer()->getValues())["burst"]["i"], ZorvanAnalytics::kMaxQueuedEvents - 1);

  network_->online = true;
  track("after");
  // Three in all, however long the burst was: its accepted events share one name and so one buffer
  // entry.
  ASSERT_TRUE(waitForMonitoring(3));
  EXPECT_THAT(sortedMonitoredNames(), ElementsAre("after", "burst", "first"));
  // Still one line after another event has gone through: the count is not reported a second time.
  EXPECT_EQ(timeline_->withPrefix("log Zorvan error: 10 analytics events were dropped").size(), 1u);
}

}  // namespace
}  // namespace zorvan
