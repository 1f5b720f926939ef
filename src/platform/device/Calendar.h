#pragma once

#include <memory>

namespace zorvan::platform {

// The parts of a moment as the device's calendar and time zone show them.
struct LocalDate {
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;   // 0 to 23
};

class Calendar {
 public:
  virtual ~Calendar() = default;
  virtual LocalDate local(double secondsSince1970) const = 0;
};

// The process's time zone (TZ, else the system's).
class SystemCalendar final : public Calendar {
 public:
  LocalDate local(double secondsSince1970) const override;
};

// A fixed offset from UTC (tests).
class FixedOffsetCalendar final : public Calendar {
 public:
  explicit FixedOffsetCalendar(int offsetSeconds) : offsetSeconds_(offsetSeconds) {}
  LocalDate local(double secondsSince1970) const override;

 private:
  int offsetSeconds_;
};

std::shared_ptr<Calendar> calendar();
// None goes back to the system calendar.
void setCalendar(std::shared_ptr<Calendar> calendar);

}  // namespace zorvan::platform
