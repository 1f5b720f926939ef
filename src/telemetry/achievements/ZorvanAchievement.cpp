/*
 * While counting is started, each tick closes the running play session and opens the next, then
 * weighs total play time, recent play time and the local date against the award flags and saves
 * them. Evaluation only ever raises a flag, never clears one. The mutex covers the outbox, the
 * timer and invalidated_, and once invalidated_ is set the outbox is no longer changed or saved.
 * scheduleTimer() relies on weak_from_this(), so it must follow construction into a shared_ptr.
 */
#include "telemetry/achievements/ZorvanAchievement.h"

#include <cctype>
#include <cmath>
#include <string>

#include "platform/device/Calendar.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan {
namespace {

// The platform's reading of a text as a truth value: after blanks, an optional sign and leading
// zeros, it starts with Y, y, T, t or a digit 1 to 9.
bool textBool(const std::string& text) {
  // For example, " -007" is true: the blank, the sign and both zeros are skipped and 7 decides.
  // "0", "no" and an empty text are false.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

constexpr std::int64_t kWorkWindow = 432000;     // five days
constexpr std::int64_t kWorkThreshold = 144001;  // forty hours and a second
// A day longer than the work window, so removing old sessions does not cut into those still being
// counted.
constexpr std::int64_t kSessionKeep = 518400;    // six days

}  // namespace

ZorvanAchievement::ZorvanAchievement(std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig,
                                     std::shared_ptr<ZorvanStorageDataProtocol> storageData) {
  if (jsonConfig) {
    // Without a configuration or this key, enabled_ stays false and no achievements are evaluated.
    if (auto text = jsonConfig->checkJsonWithString("ZorvanAchievements_enabled")) enabled_ = textBool(*text);
  }
  // Flags earned earlier are loaded first, or the next save would overwrite them with unearned
  // ones.
  mOutbox_.loadLocal();
  userTiming_ = std::make_shared<ZorvanUserTiming>(0, std::move(storageData));
  userTiming_->load();
}

void ZorvanAchievement::scheduleTimer() {
  std::weak_ptr<ZorvanAchievement> weakSelf = weak_from_this();
  auto timer = platform::RunLoop::main().scheduleTimer(platform::seconds(10.0), true, [weakSelf](platform::Timer& t) {
    auto self = weakSelf.lock();
    if (!self) {
      t.invalidate();
      return;
    }
    self->tick();
  });
  std::shared_ptr<platform::Timer> previous;
  {
    std::lock_guard lock(mutex_);
    // invalidate() may have run while the timer was being created; the new timer is then stopped
    // at once and not stored.
    if (invalidated_) {
      timer->invalidate();
      return;
    }
    previous = std::exchange(timer_, timer);
  }
  if (previous) previous->invalidate();
}

void ZorvanAchievement::invalidate() {
  std::shared_ptr<platform::Timer> timer;
  {
    std::lock_guard lock(mutex_);
    invalidated_ = true;
    timer = std::exchange(timer_, nullptr);
  }
  if (timer) timer->invalidate();
}

void ZorvanAchievement::start() {
  if (enabled_) userTiming_->start();
}

void ZorvanAchievement::tick() {
  if (!userTiming_ || !enabled_) return;
  {
    std::lock_guard lock(mutex_);
    if (invalidated_) return;
  }
  if (userTiming_->started()) {
    userTiming_->stop();
    userTiming_->start();
  }
  evaluateAchievements(userTiming_->userTime());
}

void ZorvanAchievement::evaluateAchievements(std::int64_t playTime) {
  if (!enabled_) return;
  const double nowSeconds = platform::clock()->secondsSince1970();
  const platform::LocalDate date = platform::calendar()->local(nowSeconds);
  const std::int64_t now = static_cast<std::int64_t>(std::floor(nowSeconds * 1000.0)) / 1000;

  // Both answers are taken before the removal below changes the list.
  const bool anySession = userTiming_->hasSessions();
  const std::int64_t recent = userTiming_->sessionTimeStartedAfter(now - kWorkWindow);
  userTiming_->removeSessions(now - kSessionKeep);

  std::lock_guard lock(mutex_);
  // Checked again because invalidate() may have come after tick() looked. The lock is held through
  // the save, so nothing is written after invalidate() returns.
  if (invalidated_) return;
  auto& box = mOutbox_;
  if (!box.guestAchievement && playTime >= mHour) box.guestAchievement = true;
  if (!box.newbieAchievement && playTime >= 3 * mHour) box.newbieAchievement = true;
  if (!box.middleAchievement && playTime >= mDay) box.middleAchievement = true;
  if (!box.proAchievement && playTime >= 100 * mHour) box.proAchievement = true;
  if (anySession && recent >= kWorkThreshold) box.asWorkAchievement = true;
  if (!box.newYearAchievement && date.day == 31 && date.month == 12) box.newYearAchievement = true;
  // Covers 01:00 to 03:59 local time.
  if (!box.nightAchievement && date.hour >= 1 && date.hour <= 3) box.nightAchievement = true;
  box.saveLocal();
}

ZorvanAcomplishmentsOutBox ZorvanAchievement::outbox() const {
  std::lock_guard lock(mutex_);
  return mOutbox_;
}

}  // namespace zorvan
