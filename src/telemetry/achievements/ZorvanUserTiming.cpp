#include "telemetry/achievements/ZorvanUserTiming.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/Clock.h"

namespace zorvan {
namespace {

constexpr const char* kUserTime = "user_time";
constexpr const char* kUserSession = "user_session";
// A stored list longer than six days of ten-second sessions is not ours to walk.
constexpr std::size_t kMaxStoredSessions = 100'000;

std::int64_t nowMilliseconds() {
  return static_cast<std::int64_t>(std::floor(platform::clock()->secondsSince1970() * 1000.0));
}

}  // namespace

ZorvanUserTiming::ZorvanUserTiming(std::int64_t userTime, std::shared_ptr<ZorvanStorageDataProtocol> storageData)
    : userTime_(userTime), storageData_(std::move(storageData)) {}

void ZorvanUserTiming::start() {
  std::lock_guard lock(mutex_);
  if (started_) return;
  started_ = true;
  startTime_ = nowMilliseconds();
}

void ZorvanUserTiming::stop() {
  std::lock_guard lock(mutex_);
  if (!started_) return;
  const std::int64_t now = nowMilliseconds();
  userTime_ += (now - startTime_) / 1000;
  started_ = false;
  if (startTime_ != now) sessionList_.emplace_back(startTime_ / 1000, now / 1000);
  saveLocked();
}

void ZorvanUserTiming::save() {
  std::lock_guard lock(mutex_);
  saveLocked();
}

void ZorvanUserTiming::saveLocked() {
  if (!storageData_) return;
  storageData_->saveInt64(userTime_, kUserTime);
  Value list = Value::array();
  for (const auto& session : sessionList_) {
    Value archive = Value::object();
    session.encode(archive);
    list.push_back(std::move(archive));
  }
  storageData_->saveArray(list, kUserSession);
}

void ZorvanUserTiming::load() {
  std::lock_guard lock(mutex_);
  if (!storageData_) return;
  userTime_ = storageData_->loadInt64(kUserTime);
  auto stored = storageData_->loadArray(kUserSession);
  if (!stored || stored->size() > kMaxStoredSessions) return;
  std::vector<ZorvanTimeSession> sessions;
  for (const auto& archive : *stored) {
    if (auto session = ZorvanTimeSession::fromCoder(archive)) sessions.push_back(*session);
  }
  sessionList_ = std::move(sessions);
}

void ZorvanUserTiming::removeSessions(std::int64_t olderThan) {
  std::lock_guard lock(mutex_);
  std::erase_if(sessionList_, [&](const ZorvanTimeSession& s) { return s.stopTime() < olderThan; });
}

std::int64_t ZorvanUserTiming::userTime() const {
  std::lock_guard lock(mutex_);
  return userTime_;
}

bool ZorvanUserTiming::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

std::vector<ZorvanTimeSession> ZorvanUserTiming::sessionList() const {
  std::lock_guard lock(mutex_);
  return sessionList_;
}

}  // namespace zorvan
