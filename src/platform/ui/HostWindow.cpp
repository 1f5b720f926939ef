/*
 * Prefers the key window the application already has, and otherwise builds or reuses a window
 * scene of its own, held in one process-wide Host.
 */
#include "platform/ui/HostWindow.h"

#include <algorithm>

#include "platform/ui/ApplicationScenes.h"
#include "platform/ui/Scene.h"

namespace zorvan::platform {

namespace {

struct Host {
  std::shared_ptr<WindowScene> scene;
  std::shared_ptr<Window> window;
};

Host& host() {
  static Host* instance = new Host();  // never destroyed: no static-destructor order
  return *instance;
}

}  // namespace

std::shared_ptr<Window> hostWindow() {
  auto& application = ApplicationScenes::shared();
  if (auto key = application.keyWindow()) return key;
  auto& h = host();
  const auto scenes = application.connectedScenes();
  // False on first use and after the scene was disconnected or the scenes were reset. Scene and
  // window are then replaced together, so h.window is set below.
  const bool connected = h.scene && std::find(scenes.begin(), scenes.end(), h.scene) != scenes.end();
  if (!connected) {
    h.scene = std::make_shared<WindowScene>("application-scene");
    h.window = std::make_shared<Window>();
    h.window->setRootViewController(std::make_shared<ViewController>("GameViewController"));
    h.scene->addWindow(h.window);
    application.connect(h.scene);
  }
  // Also makes a reused window key again when no other window is.
  h.window->makeKeyAndVisible();
  return h.window;
}

}  // namespace zorvan::platform
