/*
 * Keeps the key flag to one window across the connected scenes, and stores a changed size or inset
 * before announcing it; equal values are ignored.
 */
#include "platform/ui/Window.h"

#include "platform/ui/ApplicationScenes.h"

namespace zorvan::platform {

void Window::makeKeyAndVisible() {
  for (const auto& scene : ApplicationScenes::shared().connectedScenes()) {
    if (auto windowScene = std::dynamic_pointer_cast<WindowScene>(scene)) {
      for (const auto& window : windowScene->windows()) window->resignKeyWindow();
    }
  }
  // Set last, as the loop may have cleared this window's own flag.
  key_ = true;
}

void Window::setBounds(Size bounds) {
  if (bounds_ == bounds) return;
  bounds_ = bounds;
  ApplicationScenes::shared().notifyTraitsChanged();
}

void Window::setSafeAreaInsets(EdgeInsets insets) {
  if (safeAreaInsets_ == insets) return;
  safeAreaInsets_ = insets;
  ApplicationScenes::shared().notifyTraitsChanged();
}

}  // namespace zorvan::platform
