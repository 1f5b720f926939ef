#include "platform/runtime/Timer.h"

namespace zorvan::platform {

Timer::Timer(Duration interval, bool repeats, Action action, TimePoint fireDate)
    : interval_(interval), repeats_(repeats), action_(std::move(action)), fireDate_(fireDate) {}

}  // namespace zorvan::platform
