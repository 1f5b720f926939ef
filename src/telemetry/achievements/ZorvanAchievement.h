#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/runtime/Timer.h"
#include "telemetry/achievements/ZorvanAcomplishmentsOutBox.h"
#include "telemetry/achievements/ZorvanUserTiming.h"

namespace zorvan {

// Awards the play-time achievements: every ten seconds on the main run loop it commits the time
// counted so far as one session and evaluates the seven flags. Switched by a configuration key.
class ZorvanAchievement : public std::enable_shared_from_this<ZorvanAchievement> {
 public:
  static constexpr std::int64_t mHour = 3600;
  static constexpr std::int64_t mDay = 86400;

  ZorvanAchievement(std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig,
                    std::shared_ptr<ZorvanStorageDataProtocol> storageData);

  // Schedules the ten-second tick on the main run loop; the timer holds the evaluator weakly.
  void scheduleTimer();
  // Stops the timer for good: a replaced evaluator writes nothing any more.
  void invalidate();

  void start();
  void tick();
  void evaluateAchievements(std::int64_t playTime);

  bool enabled() const { return enabled_; }
  const std::shared_ptr<ZorvanUserTiming>& userTiming() const { return userTiming_; }
  ZorvanAcomplishmentsOutBox outbox() const;

 private:
  bool enabled_ = false;
  std::shared_ptr<ZorvanUserTiming> userTiming_;
  mutable std::mutex mutex_;  // guards the outbox and the timer
  ZorvanAcomplishmentsOutBox mOutbox_;
  std::shared_ptr<platform::Timer> timer_;
  bool invalidated_ = false;
};

}  // namespace zorvan
