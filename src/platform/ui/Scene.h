/*
 * Models a scene as an identifier with an activation state, and a window scene as one that also
 * shares ownership of its windows. The state changes only through setActivationState(); adding or
 * removing windows leaves it alone.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace zorvan::platform {

enum class SceneActivationState { unattached, foregroundActive, foregroundInactive, background };

// A connected scene of the application.
class Scene {
 public:
  explicit Scene(std::string identifier = "scene") : identifier_(std::move(identifier)) {}
  virtual ~Scene() = default;
  const std::string& identifier() const { return identifier_; }
  SceneActivationState activationState() const { return state_; }
  void setActivationState(SceneActivationState state) { state_ = state; }

 private:
  std::string identifier_;
  // A new scene counts as active in the foreground, not as unattached.
  SceneActivationState state_ = SceneActivationState::foregroundActive;
};

// A scene that shows windows, in the order they were added.
class WindowScene : public Scene {
 public:
  using Scene::Scene;
  const std::vector<std::shared_ptr<Window>>& windows() const { return windows_; }
  void addWindow(std::shared_ptr<Window> window) { windows_.push_back(std::move(window)); }
  // Erases every entry equal to this pointer, so a window added twice goes entirely; an unknown
  // one changes nothing.
  void removeWindow(const std::shared_ptr<Window>& window) { std::erase(windows_, window); }

 private:
  std::vector<std::shared_ptr<Window>> windows_;
};

}  // namespace zorvan::platform
