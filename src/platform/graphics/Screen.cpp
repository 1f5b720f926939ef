/*
 * Holds the process's one display scale behind a mutex, in an object never deleted, so it lasts
 * through exit.
 */
#include "platform/graphics/Screen.h"

namespace zorvan::platform {

Screen& Screen::main() {
  static auto* screen = new Screen();
  return *screen;
}

std::optional<double> Screen::scale() const {
  std::lock_guard lock(mutex_);
  return scale_;
}

void Screen::setScale(std::optional<double> scale) {
  std::lock_guard lock(mutex_);
  scale_ = scale;
}

}  // namespace zorvan::platform
