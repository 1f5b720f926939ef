/*
 * Keeps one optional text behind a mutex; string() answers a copy, or none before the first
 * setString() and after clear().
 */
#include "platform/ui/Pasteboard.h"

namespace zorvan::platform {

Pasteboard& Pasteboard::general() {
  // Never deleted, so it outlives static destruction at exit.
  static auto* board = new Pasteboard();
  return *board;
}

std::optional<std::string> Pasteboard::string() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void Pasteboard::setString(std::string text) {
  std::lock_guard lock(mutex_);
  text_ = std::move(text);
}

void Pasteboard::clear() {
  std::lock_guard lock(mutex_);
  text_.reset();
}

}  // namespace zorvan::platform
