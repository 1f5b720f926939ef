#pragma once

namespace zorvan {

// The receiver of a ZorvanTimer's time-out.
class ZorvanTimerDelegate {
 public:
  virtual ~ZorvanTimerDelegate() = default;
  virtual void timeOut() = 0;
};

}  // namespace zorvan
