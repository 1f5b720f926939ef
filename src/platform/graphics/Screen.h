#pragma once

#include <mutex>
#include <optional>

namespace zorvan::platform {

// The main display. A desktop has no pixel scale of its own: it answers 1 unless set.
class Screen {
 public:
  static Screen& main();

  // None when the screen does not tell its scale.
  std::optional<double> scale() const;
  void setScale(std::optional<double> scale);

 private:
  mutable std::mutex mutex_;
  std::optional<double> scale_ = 1.0;
};

}  // namespace zorvan::platform
