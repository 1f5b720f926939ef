#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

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
  // Empty stores, as on a new installation.
  void freshStores() {
    defaults_ = std::make_shared<platform::MemoryUserDefaults>();
    platform::setStandardUserDefaults(defaults_);
    storage_ = std::make_shared<ZorvanStorageData>(defaults_, std::make_shared<platform::FakeSecureStore>());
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

// The storage the evaluator writes through, noting each value written with its size as stored;
// with a budget, the writes after it are lost, as when the process ends there.
class WriteLog final : public ZorvanStorageDataProtocol {
 public:
  explicit WriteLog(std::shared_ptr<ZorvanStorageDataProtocol> to) : to_(std::move(to)) {}

  std::map<std::string, std::size_t> writes;  // key: bytes of the value, or 0 for a removal
  int budget = std::numeric_limits<int>::max();

  void saveDictionary(const Value& v, const std::string& k) override {
    if (pass(k, v)) to_->saveDictionary(v, k);
  }
  void saveArray(const Value& v, const std::string& k) override {
    if (pass(k, v)) to_->saveArray(v, k);
  }
  void saveString(const std::string& v, const std::string& k) override {
    if (pass(k, v)) to_->saveString(v, k);
  }
  void saveBool(bool v, const std::string& k) override {
    if (pass(k, v)) to_->saveBool(v, k);
  }
  void saveDouble(double v, const std::string& k) override {
    if (pass(k, v)) to_->saveDouble(v, k);
  }
  void saveNSInteger(std::int64_t v, const std::string& k) override {
    if (pass(k, v)) to_->saveNSInteger(v, k);
  }
  void saveInt64(std::int64_t v, const std::string& k) override {
    if (pass(k, v)) to_->saveInt64(v, k);
  }
  std::int64_t loadInt64(const std::string& k) override { return to_->loadInt64(k); }
  std::optional<std::string> loadString(const std::string& k) override { return to_->loadString(k); }
  double loadDouble(const std::string& k) override { return to_->loadDouble(k); }
  std::int64_t loadNSInteger(const std::string& k) override { return to_->loadNSInteger(k); }
  bool loadBool(const std::string& k) override { return to_->loadBool(k); }
  std::optional<Value> loadDictionary(const std::string& k) override { return to_->loadDictionary(k); }
  std::optional<Value> loadArray(const std::string& k) override { return to_->loadArray(k); }
  std::vector<std::pair<std::string, Value>> loadDictionaries(const std::string& p) override {
    return to_->loadDictionaries(p);
  }
  void removeObjectForKeyDefaults(const std::string& k) override {
    if (pass(k, std::nullopt)) to_->removeObjectForKeyDefaults(k);
  }
  void removeObject(const std::string& k) override {
    if (pass(k, std::nullopt)) to_->removeObject(k);
  }
  void saveTokenToDefaults(const std::optional<ZorvanToken>& t) override { to_->saveTokenToDefaults(t); }
  std::optional<ZorvanToken> loadTokenFromDefaults() override { return to_->loadTokenFromDefaults(); }
  void saveAccountDataToDefaults(const std::optional<ZorvanAccountData>& a) override {
    to_->saveAccountDataToDefaults(a);
  }
  std::optional<ZorvanAccountData> loadAccountDataFromDefaults() override { return to_->loadAccountDataFromDefaults(); }

  std::size_t bytes() const {
    std::size_t sum = 0;
    for (const auto& [key, size] : writes) sum += size;
    return sum;
  }

 private:
  bool pass(const std::string& key, const std::optional<Value>& value) {
    writes[key] = value ? Value::to_cbor(*value).size() : 0;
    return budget-- > 0;
  }
  std::shared_ptr<ZorvanStorageDataProtocol> to_;
};

std::vector<ZorvanTimeSession> tenSecondSessions(std::int64_t from, std::int64_t to) {
  std::vector<ZorvanTimeSession> out;
  for (std::int64_t at = from; at + 10 <= to; at += 10) out.emplace_back(at, at + 10);
  return out;
}

TEST_F(AchievementsTest, ATickWritesTheSameFewBytesOnTheSixthDayAsOnTheFirst) {
  const std::int64_t now = static_cast<std::int64_t>(kNow);
  auto tickBytes = [&](const std::vector<ZorvanTimeSession>& history) {
    freshStores();
    storeSessions(history);
    auto log = std::make_shared<WriteLog>(storage_);
    clock_->setSecondsSince1970(kNow);
    ZorvanAchievement evaluator(config_, log);
    evaluator.start();
    clock_->setSecondsSince1970(kNow + 10);
    evaluator.tick();
    clock_->setSecondsSince1970(kNow + 20);
    log->writes.clear();
    evaluator.tick();
    EXPECT_EQ(evaluator.userTiming()->sessionList().size(), history.size() + 2);
    return std::make_pair(log->writes.size(), log->bytes());
  };

  const auto firstDay = tickBytes({});
  // Two hours of ten-second sessions a day for nearly six days behind the player, all still kept;
  // the last hour ends as the tick's first session starts.
  std::vector<ZorvanTimeSession> history;
  for (int day = 5; day >= 0; --day) {
    const auto hour = tenSecondSessions(now - day * 86400 - 7200, now - day * 86400);
    history.insert(history.end(), hour.begin(), hour.end());
  }
  const auto sixthDay = tickBytes(history);
  EXPECT_EQ(sixthDay.first, 2u) << "the total and the page of the last run";
  EXPECT_EQ(firstDay.first, 2u);
  // A page holds eight runs at most, whatever lies behind it.
  EXPECT_LE(firstDay.second, 200u);
  EXPECT_LE(sixthDay.second, 200u);
}

// The evaluator against the list of sessions that the rules describe, tick by tick over a week
// of play: stretches of play across midnight and the night hours, ticks that land on either side
// of a second or come late, sign-outs, a process that ends between two ticks and starts again,
// and from the seventh day on the sessions of the first leaving.
TEST_F(AchievementsTest, AWeekOfTicksGivesWhatTheListOfSessionsGives) {
  // The reference: the list, with its rules computed as the clock only moves forward (a running
  // sum of the sessions that started inside the five days, the ones that left it dropped first).
  struct Reference {
    std::deque<ZorvanTimeSession> sessions;
    std::size_t counted = 0;  // sessions before this one started five days ago or earlier
    std::int64_t window = 0;
    std::int64_t userTime = 0;
    std::optional<std::int64_t> startMs;
    bool guest = false, newbie = false, middle = false, pro = false, work = false, night = false;

    // Stop and start again: the time since the last commit becomes one session.
    void commit(std::int64_t nowMs) {
      if (!startMs) return;
      userTime += (nowMs - *startMs) / 1000;
      if (*startMs != nowMs) {
        sessions.emplace_back(*startMs / 1000, nowMs / 1000);
        window += sessions.back().calculate();
      }
      startMs = nowMs;
    }
    void tick(double seconds) {
      const auto nowMs = static_cast<std::int64_t>(std::floor(seconds * 1000.0));
      commit(nowMs);
      const std::int64_t now = nowMs / 1000;
      while (counted < sessions.size() && sessions[counted].startTime() <= now - 432000) {
        window -= sessions[counted++].calculate();
      }
      if (!sessions.empty() && window >= 144001) work = true;
      while (!sessions.empty() && sessions.front().stopTime() < now - 518400) {
        sessions.pop_front();
        if (counted > 0) --counted;
      }
      guest = guest || userTime >= 3600;
      newbie = newbie || userTime >= 10800;
      middle = middle || userTime >= 86400;
      pro = pro || userTime >= 360000;
      const auto hour = platform::calendar()->local(seconds).hour;
      night = night || (hour >= 1 && hour <= 3);
    }
  } reference;

  auto evaluator = std::make_shared<ZorvanAchievement>(config_, storage_);
  auto milliseconds = [](double seconds) { return static_cast<std::int64_t>(std::floor(seconds * 1000.0)); };
  double at = kNow + 0.9985;  // a phase close to a whole second: a late tick lands past it
  clock_->setSecondsSince1970(at);
  int ticks = 0;
  auto signIn = [&] {
    evaluator->start();
    reference.startMs = milliseconds(at);
  };
  // Ticks every ten seconds, or further apart while the game's frames are throttled (the timer
  // fires late, once): each commits the time since the last one.
  auto play = [&](int tickCount, double interval) {
    const double base = at;
    for (int i = 1; i <= tickCount; ++i) {
      // One tick in 97 comes two milliseconds late: its session ends a second later.
      at = base + interval * i + (i % 97 == 0 ? 0.002 : 0.0);
      clock_->setSecondsSince1970(at);
      evaluator->tick();
      reference.tick(at);
      ++ticks;
      const std::int64_t now = static_cast<std::int64_t>(std::floor(at * 1000.0)) / 1000;
      ASSERT_EQ(evaluator->userTiming()->userTime(), reference.userTime) << "tick " << ticks;
      ASSERT_EQ(evaluator->userTiming()->sessionTimeStartedAfter(now - 432000), reference.window) << "tick " << ticks;
      const auto box = evaluator->outbox();
      ASSERT_EQ((std::vector<bool>{box.guestAchievement, box.newbieAchievement, box.middleAchievement,
                                   box.proAchievement, box.asWorkAchievement, box.nightAchievement}),
                (std::vector<bool>{reference.guest, reference.newbie, reference.middle, reference.pro,
                                   reference.work, reference.night}))
          << "tick " << ticks;
    }
  };
  auto signOut = [&](double pause) {
    at += 4.5;  // four and a half seconds after the last tick
    clock_->setSecondsSince1970(at);
    evaluator->userTiming()->stop();
    reference.commit(milliseconds(at));
    reference.startMs.reset();
    at += pause;
    clock_->setSecondsSince1970(at);
  };

  for (int day = 0; day < 7; ++day) {
    SCOPED_TRACE(day);
    // Nine hours from the late evening over midnight and through the night hours, then a short
    // break (or the process ends), five more hours and a long pause.
    signIn();
    play(720, 10.0);
    play(360, 60.0);
    play(360, 10.0);
    if (HasFatalFailure()) return;
    if (day == 2) {
      // The process ends between two ticks: what it counted since the last one is lost.
      evaluator->invalidate();
      at += 4.2;
      clock_->setSecondsSince1970(at);
      reference.startMs.reset();
      evaluator = std::make_shared<ZorvanAchievement>(config_, storage_);
      ASSERT_EQ(evaluator->userTiming()->sessionList(),
                std::vector<ZorvanTimeSession>(reference.sessions.begin(), reference.sessions.end()));
    } else {
      signOut(3.3);
    }
    signIn();
    play(360, 10.0);
    play(240, 60.0);
    if (HasFatalFailure()) return;
    signOut(10 * 3600 + 0.4);
  }
  EXPECT_TRUE(reference.work) << "the week reaches the work achievement";
  EXPECT_TRUE(reference.pro == false && reference.middle && reference.night);
  EXPECT_EQ(evaluator->userTiming()->sessionList(),
            std::vector<ZorvanTimeSession>(reference.sessions.begin(), reference.sessions.end()));
}

TEST_F(AchievementsTest, AnOldListIsReadOnceAndStoredAnew) {
  const std::int64_t now = static_cast<std::int64_t>(kNow);
  auto sessions = tenSecondSessions(now - 200000, now - 50000);
  sessions.emplace_back(now - 40000, now - 40000);  // a stop within the second of its start
  sessions.emplace_back(now - 30000, now - 29989);
  storeSessions(sessions);
  storage_->saveInt64(150000, "user_time");

  ZorvanAchievement first(config_, storage_);
  EXPECT_EQ(first.userTiming()->sessionList(), sessions);
  EXPECT_FALSE(defaults_->object("user_session")) << "the list is replaced";
  first.evaluateAchievements(first.userTiming()->userTime());
  EXPECT_TRUE(flag(ZorvanAcomplishmentsOutBox::KEY_ASWORK_ACHIEVEMENT));

  ZorvanAchievement second(config_, storage_);
  EXPECT_EQ(second.userTiming()->sessionList(), sessions);
  EXPECT_EQ(second.userTiming()->userTime(), 150000);
}

TEST_F(AchievementsTest, StoredSessionsThatAreNotOursAreLeftOut) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  const Value good = Value::array({0, 1'700'000'000, 10, 3});
  struct Case {
    const char* name;
    Value index;
    Value page0;
    std::size_t sessions;
  };
  const Case cases[] = {
      {"sound", Value{{"first_page", 0}, {"next_run", 1}}, Value::array({good}), 3},
      {"a run that is not one", Value{{"first_page", 0}, {"next_run", 2}},
       Value::array({good, Value::array({1, big - 5, 10, 2})}), 3},
      {"a run of another page", Value{{"first_page", 0}, {"next_run", 40}},
       Value::array({good, Value::array({35, 1'700'001'000, 10, 2})}), 3},
      {"runs out of order", Value{{"first_page", 0}, {"next_run", 3}},
       Value::array({Value::array({2, 1'700'001'000, 10, 2}), good}), 2},
      {"an index naming pages by the million", Value{{"first_page", 0}, {"next_run", big}}, Value::array({good}), 0},
      {"an index that is not one", Value{{"first_page", "0"}, {"next_run", 1}}, Value::array({good}), 0},
      {"a page that is not a list", Value{{"first_page", 0}, {"next_run", 1}}, Value{{"runs", 1}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshStores();
    defaults_->set("user_session_pages", c.index);
    defaults_->set("user_session_page_0", c.page0);
    ZorvanAchievement evaluator(config_, storage_);
    EXPECT_EQ(evaluator.userTiming()->sessionList().size(), c.sessions);
    evaluator.evaluateAchievements(0);
  }
}

// The process ends after any of the writes of a tick that starts a new page of runs, or of the
// move of an old list: the next start reads what it had before or after, never less than the
// sessions before the last one, and never a session twice.
TEST_F(AchievementsTest, AProcessEndedBetweenAnyTwoWritesLosesAtMostTheLastSession) {
  const std::int64_t now = static_cast<std::int64_t>(kNow);
  // Eight stretches of play, one run each: the page of runs is full.
  std::vector<ZorvanTimeSession> before;
  for (int stretch = 0; stretch < 8; ++stretch) {
    const auto hour = tenSecondSessions(now - (8 - stretch) * 7200, now - (8 - stretch) * 7200 + 3600);
    before.insert(before.end(), hour.begin(), hour.end());
  }
  for (int budget = 0; budget <= 4; ++budget) {
    SCOPED_TRACE(budget);
    freshStores();
    storeSessions(before);
    ZorvanAchievement(config_, storage_);  // the list moves into pages
    ASSERT_EQ(ZorvanAchievement(config_, storage_).userTiming()->sessionList(), before);

    clock_->setSecondsSince1970(kNow);
    auto log = std::make_shared<WriteLog>(storage_);
    ZorvanAchievement evaluator(config_, log);
    evaluator.start();
    clock_->setSecondsSince1970(kNow + 10);
    log->budget = budget;
    evaluator.tick();

    auto after = before;
    after.emplace_back(now, now + 10);
    const auto read = ZorvanAchievement(config_, storage_).userTiming()->sessionList();
    EXPECT_TRUE(read == before || read == after) << read.size();
    if (budget >= 3) {
      EXPECT_EQ(read, after) << "the total, the new page and the index are written";
    }
  }

  // The move of an old list, ended after any of its writes: the next start moves it again.
  for (int budget = 0; budget <= 4; ++budget) {
    SCOPED_TRACE(budget);
    freshStores();
    storeSessions(before);
    auto log = std::make_shared<WriteLog>(storage_);
    log->budget = budget;
    ZorvanAchievement interrupted(config_, log);
    EXPECT_EQ(ZorvanAchievement(config_, storage_).userTiming()->sessionList(), before);
    EXPECT_FALSE(defaults_->object("user_session"));
    EXPECT_EQ(ZorvanAchievement(config_, storage_).userTiming()->sessionList(), before);
  }
}

}  // namespace
}  // namespace zorvan
