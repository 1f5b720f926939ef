#include <gtest/gtest.h>

#include "core/storage/ZorvanStorageData.h"
#include "platform/defaults/MemoryUserDefaults.h"
#include "platform/device/Calendar.h"
#include "platform/secure/FakeSecureStore.h"
#include "support/FakeJsonConfig.h"
#include "support/RuntimeFixture.h"
#include "telemetry/achievements/ZorvanAchievement.h"

namespace zorvan {
namespace {

// 2023-11-14 22:13:20 UTC.
constexpr double kNow = 1'700'000'000.0;

class AchievementsTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    platform::setStandardUserDefaults(defaults_);
    platform::setCalendar(std::make_shared<platform::FixedOffsetCalendar>(0));
    config_->values["ZorvanAchievements_enabled"] = "true";
    clock_->setSecondsSince1970(kNow);
  }
  void TearDown() override {
    platform::setCalendar(nullptr);
    platform::setStandardUserDefaults(nullptr);
    RuntimeFixture::TearDown();
  }
  std::shared_ptr<ZorvanAchievement> make() {
    auto evaluator = std::make_shared<ZorvanAchievement>(config_, storage_);
    evaluator->scheduleTimer();
    return evaluator;
  }
  void storeSessions(const std::vector<ZorvanTimeSession>& sessions) {
    Value list = Value::array();
    for (const auto& s : sessions) {
      Value archive = Value::object();
      s.encode(archive);
      list.push_back(archive);
    }
    storage_->saveArray(list, "user_session");
  }
  bool flag(const char* key) {
    auto value = defaults_->object(key);
    return value && value->is_boolean() && value->get<bool>();
  }

  std::shared_ptr<platform::MemoryUserDefaults> defaults_ = std::make_shared<platform::MemoryUserDefaults>();
  std::shared_ptr<testing::FakeJsonConfig> config_ = std::make_shared<testing::FakeJsonConfig>();
  std::shared_ptr<ZorvanStorageData> storage_ =
      std::make_shared<ZorvanStorageData>(defaults_, std::make_shared<platform::FakeSecureStore>());
};

TEST_F(AchievementsTest, TotalPlayTimeThresholds) {
  const struct {
    std::int64_t playTime;
    bool guest, newbie, middle, pro;
  } cases[] = {
      {3599, false, false, false, false}, {3600, true, false, false, false},   {10800, true, true, false, false},
      {86400, true, true, true, false},   {359999, true, true, true, false},  {360000, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.playTime);
    defaults_ = std::make_shared<platform::MemoryUserDefaults>();
    platform::setStandardUserDefaults(defaults_);
    ZorvanAchievement(config_, storage_).evaluateAchievements(c.playTime);
    EXPECT_EQ(flag(ZorvanAcomplishmentsOutBox::KEY_GUEST_ACHIEVEMENT), c.guest);
    EXPECT_EQ(flag(ZorvanAcomplishmentsOutBox::KEY_NEWBIE_ACHIEVEMENT), c.newbie);
    EXPECT_EQ(flag(ZorvanAcomplishmentsOutBox::KEY_MIDDLE_ACHIEVEMENT), c.middle);
    EXPECT_EQ(flag(ZorvanAcomplishmentsOutBox::KEY_PRO_ACHIEVEMENT), c.pro);
  }
}

TEST_F(AchievementsTest, WorkWindowCountsSessionsStartedWithinFiveDaysAndOldOnesLeaveAfterSix) {
  const std::int64_t now = static_cast<std::int64_t>(kNow);
  const struct {
    const char* name;
    std::vector<ZorvanTimeSession> sessions;
    bool work;
  } cases[] = {
      {"exactly 144000 s", {{now - 144000, now}}, false},
      {"144001 s", {{now - 144001, now}}, true},
      {"split sessions adding up", {{now - 400000, now - 400000 + 72001}, {now - 72000, now}}, true},
      {"one started exactly five days ago does not count", {{now - 432000, now}, {now - 10, now}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults_ = std::make_shared<platform::MemoryUserDefaults>();
    platform::setStandardUserDefaults(defaults_);
    storeSessions(c.sessions);
    ZorvanAchievement(config_, storage_).evaluateAchievements(0);
    EXPECT_EQ(flag(ZorvanAcomplishmentsOutBox::KEY_ASWORK_ACHIEVEMENT), c.work);
  }

  storeSessions({{now - 600000, now - 518400}, {now - 600000, now - 518401}});
  ZorvanAchievement evaluator(config_, storage_);
  evaluator.evaluateAchievements(0);
  ASSERT_EQ(evaluator.userTiming()->sessionList().size(), 1u);
  EXPECT_EQ(evaluator.userTiming()->sessionList()[0].stopTime(), now - 518400);
}

TEST_F(AchievementsTest, NightAndNewYearFollowTheLocalCalendar) {
  const struct {
    const char* name;
    int offset;  // the time zone, seconds east of UTC
    double at;
    bool night, newYear;
  } cases[] = {
      {"03:59 local", 0, 1'700'020'799.0, true, false},        // 2023-11-15 03:59:59 UTC
      {"04:00 local", 0, 1'700'020'800.0, false, false},
      {"00:59 local", 0, 1'700'009'999.0, false, false},
      {"01:00 three hours east", 3 * 3600, 1'699'999'200.0, true, false},  // 22:00 UTC
      {"31 December", 0, 1'704'024'000.0, false, true},        // 2023-12-31 12:00 UTC
      {"1 January east of it", 12 * 3600 + 1800, 1'704'024'000.0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults_ = std::make_shared<platform::MemoryUserDefaults>();
    platform::setStandardUserDefaults(defaults_);
    platform::setCalendar(std::make_shared<platform::FixedOffsetCalendar>(c.offset));
    clock_->setSecondsSince1970(c.at);
    ZorvanAchievement(config_, storage_).evaluateAchievements(0);
    EXPECT_EQ(flag(ZorvanAcomplishmentsOutBox::KEY_NIGHT_ACHIEVEMENT), c.night);
    EXPECT_EQ(flag(ZorvanAcomplishmentsOutBox::KEY_NEWYEAR_ACHIEVEMENT), c.newYear);
  }
}

TEST_F(AchievementsTest, TicksCommitTenSecondSessionsThatSurviveARestartAndADisabledFeatureWritesNothing) {
  auto evaluator = make();
  evaluator->start();
  advance(std::chrono::seconds(10));
  advance(std::chrono::seconds(10));
  EXPECT_EQ(evaluator->userTiming()->userTime(), 20);
  EXPECT_EQ(evaluator->userTiming()->sessionList().size(), 2u);

  // A new process reads the same list and time back.
  evaluator->invalidate();
  ZorvanAchievement restarted(config_, storage_);
  EXPECT_EQ(restarted.userTiming()->userTime(), 20);
  EXPECT_EQ(restarted.userTiming()->sessionList(), evaluator->userTiming()->sessionList());

  // A replaced evaluator's timer never writes again.
  defaults_->remove(ZorvanAcomplishmentsOutBox::KEY_GUEST_ACHIEVEMENT);
  advance(std::chrono::seconds(30));
  EXPECT_FALSE(defaults_->object(ZorvanAcomplishmentsOutBox::KEY_GUEST_ACHIEVEMENT));

  // Switched off, the stored count is read but never grows and no flag is written.
  config_->values["ZorvanAchievements_enabled"] = "false";
  auto off = make();
  off->start();
  advance(std::chrono::seconds(20));
  EXPECT_EQ(off->userTiming()->userTime(), 20);
  EXPECT_EQ(off->userTiming()->sessionList().size(), 2u);
  EXPECT_FALSE(defaults_->object(ZorvanAcomplishmentsOutBox::KEY_GUEST_ACHIEVEMENT));
  EXPECT_EQ(storage_->loadInt64("user_time"), 20);
}

}  // namespace
}  // namespace zorvan
