/*
 * Holds the list of connected scenes and the appearance, both guarded by one mutex. Readers get
 * copies, and the change signal is sent only after the lock is released.
 */
#include "platform/ui/ApplicationScenes.h"

namespace zorvan::platform {

ApplicationScenes& ApplicationScenes::shared() {
  static ApplicationScenes* instance = new ApplicationScenes();  // never destroyed: no static-destructor order
  return *instance;
}

std::vector<std::shared_ptr<Scene>> ApplicationScenes::connectedScenes() const {
  std::lock_guard lock(mutex_);
  return scenes_;
}

void ApplicationScenes::connect(std::shared_ptr<Scene> scene) {
  std::lock_guard lock(mutex_);
  scenes_.push_back(std::move(scene));
}

void ApplicationScenes::disconnect(const std::shared_ptr<Scene>& scene) {
  std::lock_guard lock(mutex_);
  // Removes each entry equal to the scene, so one connected twice is gone after one call.
  std::erase(scenes_, scene);
}

// Walks a copy of the list, so the lock is not held while scenes and windows are asked.
std::shared_ptr<Window> ApplicationScenes::keyWindow() const {
  for (const auto& scene : connectedScenes()) {
    auto windowScene = std::dynamic_pointer_cast<WindowScene>(scene);
    if (!windowScene) continue;
    for (const auto& window : windowScene->windows()) {
      if (window->isKeyWindow()) return window;
    }
  }
  return nullptr;
}

ColorScheme ApplicationScenes::colorScheme() const {
  std::lock_guard lock(mutex_);
  return scheme_;
}

void ApplicationScenes::setColorScheme(ColorScheme scheme) {
  {
    std::lock_guard lock(mutex_);
    if (scheme_ == scheme) return;
    scheme_ = scheme;
  }
  // Listeners may read colorScheme(), which takes the same mutex, so the signal has to wait until
  // the block above has released it.
  notifyTraitsChanged();
}

void ApplicationScenes::reset() {
  std::lock_guard lock(mutex_);
  scenes_.clear();
  scheme_ = ColorScheme::light;
}

}  // namespace zorvan::platform
