#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/graphics/ColorScheme.h"
#include "platform/observation/Signal.h"
#include "platform/ui/Scene.h"

namespace zorvan::platform {

// The application's user interface as the library sees it: its connected scenes (the game
// connects its scene with its window) and the system appearance.
class ApplicationScenes {
 public:
  static ApplicationScenes& shared();

  // In the order the scenes were connected.
  std::vector<std::shared_ptr<Scene>> connectedScenes() const;
  void connect(std::shared_ptr<Scene> scene);
  void disconnect(const std::shared_ptr<Scene>& scene);

  // The first key window among the window scenes' windows, or none.
  std::shared_ptr<Window> keyWindow() const;

  ColorScheme colorScheme() const;
  // Switching the appearance renders every shown screen again.
  void setColorScheme(ColorScheme scheme);

  // Something every screen depends on changed (appearance, window size).
  const Signal<>& traitsChanged() const { return traitsChanged_; }
  void notifyTraitsChanged() const { traitsChanged_.emit(); }

  // Disconnects every scene and goes back to the light appearance (tests).
  void reset();

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Scene>> scenes_;
  ColorScheme scheme_ = ColorScheme::light;
  Signal<> traitsChanged_;
};

}  // namespace zorvan::platform
