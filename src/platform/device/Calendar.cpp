/*
 * Turns seconds since 1970 into a local month, day and hour, by the process's time zone or by a
 * fixed offset, and holds the calendar the process uses.
 */
#include "platform/device/Calendar.h"

#include <cmath>
#include <ctime>

#include "platform/runtime/ProcessInstance.h"

namespace zorvan::platform {
namespace {

LocalDate fromTm(const std::tm& tm) { return LocalDate{tm.tm_mon + 1, tm.tm_mday, tm.tm_hour}; }

// Floor, not a plain cast, which rounds toward zero: -0.5 belongs to second -1, not 0.
std::time_t wholeSeconds(double secondsSince1970) { return static_cast<std::time_t>(std::floor(secondsSince1970)); }

ProcessInstance<Calendar>& installed() {
  static auto* instance = new ProcessInstance<Calendar>([] { return std::make_shared<SystemCalendar>(); });
  return *instance;
}

}  // namespace

LocalDate SystemCalendar::local(double secondsSince1970) const {
  const std::time_t t = wholeSeconds(secondsSince1970);
  std::tm tm{};
  // A time that cannot be converted answers LocalDate's defaults, 1 January at hour 0.
  if (!localtime_r(&t, &tm)) return {};
  return fromTm(tm);
}

LocalDate FixedOffsetCalendar::local(double secondsSince1970) const {
  // The shifted time is read as UTC: time 0 with offset 3600 gives hour 1.
  const std::time_t t = wholeSeconds(secondsSince1970) + offsetSeconds_;
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return {};
  return fromTm(tm);
}

std::shared_ptr<Calendar> calendar() { return installed().get(); }
void setCalendar(std::shared_ptr<Calendar> calendar) { installed().set(std::move(calendar)); }

}  // namespace zorvan::platform
