#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/WireFixture.h"
#include "platform/adjust/AdjustClient.h"
#include "platform/defaults/UserDefaults.h"

namespace zorvan {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::WireFixture;

constexpr auto kBound = std::chrono::seconds(20);

// The Adjust sink over the emulator's service, which takes a device's session only 30 minutes
// after its last one; each restart is a new launch of the game over the same data.
class AdjustSessionsTest : public WireFixture {
 protected:
  void startAdjust() {
    adjustSink()->initialize(nullptr);
    ASSERT_TRUE(adjustSink()->client()->waitIdle(kBound));
  }
  void levelUp(int n) {
    adjustSink()->trackEvent("level-up", Value{{"n", n}});
    ASSERT_TRUE(adjustSink()->client()->waitIdle(kBound));
  }
  std::vector<std::string> levels() {
    std::vector<std::string> out;
    for (const auto& event : emulator_.adjust().events()) out.push_back(event["partner_params"].value("n", ""));
    return out;
  }
  bool logged(const std::string& text) {
    for (const auto& line : log_->lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(AdjustSessionsTest, ARelaunchWithinTheIntervalSendsNoSessionAndStillDeliversItsEvents) {
  startAdjust();
  levelUp(1);
  ASSERT_EQ(emulator_.adjust().sessions().size(), 1u);
  const auto adid = adjustSink()->getAdid();
  ASSERT_TRUE(adid);

  restart();
  clock_->advance(std::chrono::minutes(10));
  startAdjust();
  EXPECT_EQ(adjustSink()->getAdid(), adid);  // kept from the last launch
  levelUp(2);
  EXPECT_EQ(emulator_.adjust().sessions().size(), 1u);
  EXPECT_EQ(emulator_.adjust().refusedSessions(), 0);
  EXPECT_THAT(levels(), ElementsAre("1", "2"));
  EXPECT_EQ(emulator_.adjust().events().back()["adid"], *adid);

  // 35 minutes after the first session the next launch starts a new one, counted.
  restart();
  clock_->advance(std::chrono::minutes(25));
  startAdjust();
  levelUp(3);
  ASSERT_EQ(emulator_.adjust().sessions().size(), 2u);
  EXPECT_EQ(emulator_.adjust().sessions()[1]["session_count"], "2");
  EXPECT_EQ(emulator_.adjust().refusedSessions(), 0);
  EXPECT_THAT(levels(), ElementsAre("1", "2", "3"));
  EXPECT_FALSE(logged("Adjust session not tracked"));
}

TEST_F(AdjustSessionsTest, AReturnFromTheBackgroundCountsASessionOnceTheIntervalHasPassed) {
  start();  // the launch's session
  ASSERT_EQ(emulator_.adjust().sessions().size(), 1u);

  // Back after 10 minutes: the same session.
  clock_->advance(std::chrono::minutes(10));
  analytics()->applicationWillEnterForeground();
  ASSERT_TRUE(settle());
  EXPECT_EQ(emulator_.adjust().sessions().size(), 1u);

  // Back 35 minutes after the launch: a new one, counted, and the events go on.
  clock_->advance(std::chrono::minutes(25));
  analytics()->applicationWillEnterForeground();
  ASSERT_TRUE(settle());
  ASSERT_EQ(emulator_.adjust().sessions().size(), 2u);
  EXPECT_EQ(emulator_.adjust().sessions()[1]["session_count"], "2");
  track("level-up", Value{{"n", 1}});
  ASSERT_TRUE(settle());
  EXPECT_THAT(levels(), ElementsAre("1"));

  // The next launch within the interval of that one sends none.
  restart();
  clock_->advance(std::chrono::minutes(20));
  start();
  analytics()->applicationWillEnterForeground();
  ASSERT_TRUE(settle());
  EXPECT_EQ(emulator_.adjust().sessions().size(), 2u);
  EXPECT_EQ(emulator_.adjust().refusedSessions(), 0);
}

// The service's answers to a session taken: the S2S form has no Adjust id, the SDK's has one.
class AdjustSessionAnswerTest : public AdjustSessionsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AdjustSessionAnswerTest, ANewInstallGetsEveryEventAfterOneSessionWhateverTheAnswerCarries) {
  emulator_.adjust().setSessionAnswerWithAdid(GetParam());
  startAdjust();
  levelUp(1);
  levelUp(2);
  EXPECT_EQ(emulator_.adjust().sessions().size(), 1u);
  EXPECT_EQ(emulator_.adjust().refusedSessions(), 0);
  ASSERT_THAT(levels(), ElementsAre("1", "2"));
  EXPECT_FALSE(logged("Adjust session not tracked"));
  // The id comes with the session's answer or with the attribution, and goes with the events.
  ASSERT_TRUE(adjustSink()->getAdid());
  EXPECT_EQ(emulator_.adjust().events().back()["adid"], *adjustSink()->getAdid());

  // Known from then on, without an id kept from the answer: a relaunch in the interval sends none.
  restart();
  clock_->advance(std::chrono::minutes(10));
  startAdjust();
  levelUp(3);
  EXPECT_EQ(emulator_.adjust().sessions().size(), 1u);
  EXPECT_EQ(emulator_.adjust().refusedSessions(), 0);
  EXPECT_THAT(levels(), ElementsAre("1", "2", "3"));
}

INSTANTIATE_TEST_SUITE_P(Answers, AdjustSessionAnswerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithAdid" : "StatusOk"; });

// The refusal of a session inside the interval, as the service was seen to answer it and as its
// documentation words it.
struct TooFrequentCase {
  const char* name;
  std::optional<emulator::Fault> refusal;  // none: the emulator's own
  const char* logged;
};

class AdjustTooFrequentTest : public AdjustSessionsTest, public ::testing::WithParamInterface<TooFrequentCase> {};

TEST_P(AdjustTooFrequentTest, ASessionWhoseAnswerWasLostLeavesTheDeviceKnownAndItsEventsGo) {
  auto lost = emulator::Fault::afterService(emulator::Fault::droppedConnection());
  lost.times = 1;
  emulator_.setFault("/adjust/s2s/session", lost);
  startAdjust();
  ASSERT_EQ(emulator_.adjust().sessions().size(), 1u);  // the service took it; the game never heard
  if (auto refusal = GetParam().refusal) {
    refusal->times = 1;
    emulator_.setFault("/adjust/s2s/session", *refusal);
  }

  // The event asks for a session again, which the service refuses as too frequent: the device is
  // known to it, so the event goes.
  levelUp(1);
  EXPECT_THAT(levels(), ElementsAre("1"));
  EXPECT_TRUE(logged(GetParam().logged)) << GetParam().logged;
  EXPECT_TRUE(logged("its events go without a new one"));
  // The device's id came with its attribution.
  EXPECT_TRUE(adjustSink()->getAdid());

  // A relaunch in the interval sends no session (the refusal said one was recent), and its events go.
  restart();
  clock_->advance(std::chrono::minutes(5));
  startAdjust();
  levelUp(2);
  EXPECT_EQ(emulator_.adjust().sessions().size(), 1u);
  ASSERT_THAT(levels(), ElementsAre("1", "2"));
  EXPECT_EQ(emulator_.adjust().events().back()["adid"], adjustSink()->getAdid().value_or("none"));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AdjustTooFrequentTest,
    ::testing::Values(
        TooFrequentCase{"Observed", std::nullopt,
                        "Adjust session not tracked (status 500: Session failed (Ignoring too frequent session."},
        TooFrequentCase{"Documented",
                        emulator::Fault::answer(400, R"x({"error":"Session failed (Ignoring too frequent session. )"})x"),
                        "Adjust session not tracked (status 400: Session failed (Ignoring too frequent session. )"},
        TooFrequentCase{"MessageAndError",
                        emulator::Fault::answer(500, R"x({"error":"Session failed","message":"min interval: 20m"})x"),
                        "Adjust session not tracked (status 500: Session failed)"}),
    [](const ::testing::TestParamInfo<TooFrequentCase>& info) { return std::string(info.param.name); });

// The app's S2S Security, on the service's side and in the game's configuration.
struct S2SCase {
  const char* name;
  std::optional<std::string> serviceToken;
  std::optional<std::string> configuredToken;
  bool delivered;
  const char* logged;
};

class AdjustS2STest : public AdjustSessionsTest, public ::testing::WithParamInterface<S2SCase> {};

TEST_P(AdjustS2STest, EventsGoOnlyWithTheRightTokenWhichIsNeverLogged) {
  const auto& c = GetParam();
  emulator_.adjust().setS2SSecurity(c.serviceToken);
  if (c.configuredToken) config_->values["ZorvanAdjustS2SToken"] = *c.configuredToken;
  startAdjust();
  levelUp(1);

  EXPECT_EQ(emulator_.adjust().events().size(), c.delivered ? 1u : 0u);
  EXPECT_EQ(emulator_.adjust().sessions().size(), c.delivered ? 1u : 0u);
  if (c.logged) {
    EXPECT_TRUE(logged(c.logged)) << c.logged;
  }
  for (const auto& request : emulator_.requests()) {
    if (request.path.rfind("/adjust/s2s/", 0) != 0) continue;
    EXPECT_EQ(request.bearerToken(), c.configuredToken) << request.path;
  }
  for (const auto& line : log_->lines()) {
    EXPECT_EQ(line.find("s2s-7b1e"), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Security, AdjustS2STest,
    ::testing::Values(
        S2SCase{"Off", std::nullopt, std::nullopt, true, nullptr},
        S2SCase{"OffWithAToken", std::nullopt, "s2s-7b1e-right", true, nullptr},
        S2SCase{"OnWithTheToken", "s2s-7b1e-right", "s2s-7b1e-right", true, nullptr},
        S2SCase{"OnWithoutAToken", "s2s-7b1e-right", std::nullopt, false,
                "Adjust session not tracked (status 202: Missing authentication token); 1 events that waited for it are handed "
                "back"},
        S2SCase{"OnWithAnotherToken", "s2s-7b1e-right", "s2s-7b1e-wrong", false,
                "Adjust session not tracked (status 202: Wrong authentication token)"}),
    [](const ::testing::TestParamInfo<S2SCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorvan
