/*
 * Follows attribution results, identifier reports and the user game id into the analytics base
 * properties, and attribution also to the game's delegate. Attribution and identifier reports only
 * add keys that are missing, while a new user id replaces the old one. The game hears an
 * attribution once per installation: a stored flag records the delivery and is set only when a
 * delegate was there to hear it. The tests play the outside world by calling attribute() and
 * report() on the fakes after start().
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/AnalyticsFixture.h"
#include "platform/defaults/UserDefaults.h"

namespace zorvan {
namespace {

using testing::AnalyticsFixture;

class AttributionAndIdentityTest : public AnalyticsFixture {
 protected:
  void start() { analytics()->initialize(true, nullptr); }
  // The timeline is not cleared by restart(), so this counts deliveries over all launches of a
  // test.
  int heard() { return static_cast<int>(timeline_->withPrefix("game.zorvanOnGetAnalyticsWithConversionData").size()); }
  // A missing value, one of another type and false all mean that nothing has been delivered yet.
  bool installedFlag() {
    auto v = platform::standardUserDefaults()->object("analytics_installed");
    return v && v->is_boolean() && v->get<bool>();
  }
  int installEvents() {
    int n = 0;
    // Adds one per exact match, so other events whose names merely begin with "install" do not
    // count.
    for (const auto& e : sinks_->entries()) n += e == "firebase logEvent install";
    return n;
  }
  // The two share adid and network with different values, and each has a key the other lacks. A
  // merge therefore shows both which value wins and whether new keys are added.
  const Value first_{{"adid", "adid-1"}, {"network", "Organic"}, {"trackerToken", "abc123"}};
  const Value second_{{"adid", "adid-2"}, {"network", "Paid"}, {"campaign", "winter"}};
};

TEST_F(AttributionAndIdentityTest, TheFirstAttributionWaitsForTheGameAndReachesItOnce) {
  start();
  adjust_->attribute(first_);
  // Without a delegate the attribution is not marked as delivered, yet its values are already in
  // the base properties.
  EXPECT_EQ(heard(), 0);
  EXPECT_FALSE(installedFlag());
  auto base = *analytics()->eventProperties();
  EXPECT_EQ(base["adid"], "adid-1");
  EXPECT_EQ(base["network"], "Organic");

  setGame(std::make_shared<testing::RecordingDelegate>(timeline_));
  // setGame() only stores the pointer; the tracked event gives analytics the occasion to find the
  // game and deliver what was waiting.
  track("sdk_initialized");
  analytics()->waitUntilIdle();
  ASSERT_EQ(heard(), 1);
  // The game gets the attribution exactly as it was reported, not merged with the base properties.
  EXPECT_EQ(timeline_->withPrefix("game.zorvanOnGetAnalyticsWithConversionData")[0],
            "game.zorvanOnGetAnalyticsWithConversionData " + first_.dump());
  EXPECT_EQ(installEvents(), 1);
  EXPECT_TRUE(installedFlag());

  // A later attribution adds only keys that were missing and does not reach the game again.
  adjust_->attribute(second_);
  track("sdk_online");
  base = *analytics()->eventProperties();
  // "adid-2" and "Paid" lose to the values already there; only campaign is new, and it travels
  // with events from then on.
  EXPECT_EQ(base["adid"], "adid-1");
  EXPECT_EQ(base["network"], "Organic");
  EXPECT_EQ(base["campaign"], "winter");
  EXPECT_EQ(heard(), 1);
  EXPECT_EQ(installEvents(), 1);
  EXPECT_EQ(sinks_->last("firebase logEvent sdk_online")["campaign"], "winter");
}

TEST_F(AttributionAndIdentityTest, AttributionIsDeliveredOncePerInstallationAcrossLaunches) {
  setGame(std::make_shared<testing::RecordingDelegate>(timeline_));
  start();
  adjust_->attribute(first_);  // heard at once, on the attribution's thread
  EXPECT_EQ(heard(), 1);
  analytics()->waitUntilIdle();
  EXPECT_EQ(installEvents(), 1);

  restart();
  // The new recorders still write to the same sinks_, so the install event of the first launch has
  // to be cleared before counting again. heard() stays at 1 because its timeline is kept.
  sinks_->clear();
  start();
  adjust_->attribute(first_);
  analytics()->waitUntilIdle();
  EXPECT_EQ(heard(), 1);
  EXPECT_EQ(installEvents(), 0);
  EXPECT_EQ((*analytics()->eventProperties())["adid"], "adid-1");  // the base properties still learn it
}

TEST_F(AttributionAndIdentityTest, AnAttributionThatArrivedWithoutTheGameIsDeliveredAfterARestartToo) {
  start();
  adjust_->attribute(first_);
  restart();  // the game never set its delegate: nothing is marked delivered
  setGame(std::make_shared<testing::RecordingDelegate>(timeline_));
  start();
  // The fake is a new one after the restart and reports again. This time the game is already set,
  // so the delivery needs no further event.
  adjust_->attribute(first_);
  EXPECT_EQ(heard(), 1);
  EXPECT_TRUE(installedFlag());
}

TEST_F(AttributionAndIdentityTest, IdentifierReportsAddMissingKeysAndAnErrorOnlyLogs) {
  start();
  // Traced through the three reports: the first adds att and idfa, but its sdk_version "0" loses
  // to the base value; the second adds only os, since idfa is taken; the third comes with an
  // error, so its shaIDFA is not merged.
  idfa_->report(Value{{"att", 3}, {"idfa", "AAAA"}, {"sdk_version", "0"}});
  idfa_->report(Value{{"idfa", "BBBB"}, {"os", "12.0"}});
  idfa_->report(Value{{"shaIDFA", "x"}}, Error::make(10));
  auto base = *analytics()->eventProperties();
  EXPECT_EQ(base["att"], 3);
  EXPECT_EQ(base["idfa"], "AAAA");
  EXPECT_EQ(base["os"], "12.0");
  EXPECT_EQ(base["sdk_version"], "1.54.5");
  EXPECT_FALSE(base.contains("shaIDFA"));
  EXPECT_EQ(timeline_->withPrefix("log Zorvan error: didn't get IDFA").size(), 1u);
}

TEST_F(AttributionAndIdentityTest, TheUserGameIdReplacesTheOneBeforeAndReachesFirebaseAndTiktok) {
  start();
  analytics()->setUserGameId(7);
  // Negative and beyond 32 bits, so a narrower integer or a lost sign on the way to the string
  // would show.
  analytics()->setUserGameId(-9000000000);
  EXPECT_EQ((*analytics()->eventProperties())["user_id"], "-9000000000");
  EXPECT_NE(std::find(sinks_->entries().begin(), sinks_->entries().end(), "firebase setUserGameId -9000000000"),
            sinks_->entries().end());
  auto entries = sinks_->entries();
  EXPECT_NE(std::find(entries.begin(), entries.end(), "tiktok setUserGameId -9000000000"), entries.end());
}

}  // namespace
}  // namespace zorvan
