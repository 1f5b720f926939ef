#pragma once

#include <memory>

#include "platform/application/UrlOpener.h"
#include "platform/graphics/ImageLoader.h"
#include "platform/ui/ApplicationScenes.h"
#include "platform/ui/HostingController.h"
#include "platform/ui/Scene.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/RuntimeFixture.h"
#include "support/ui/UiQuery.h"

namespace zorvan::testing {

// A game on screen: one window scene with a key window whose root is the game's own controller,
// in the light appearance; addresses opened and pictures downloaded go to recording fakes, and the
// pasteboard, the font registry and the screen scale start afresh.
class UiFixture : public RuntimeFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The controller on top of the game's presentation chain (the game's root when nothing is shown).
  std::shared_ptr<platform::ViewController> topController() const;
  // The top controller when it shows a declarative view, rendered up to date; else none.
  std::shared_ptr<platform::HostingController> topScreen();
  // Presents a view over the top controller without animation and lets it appear.
  std::shared_ptr<platform::HostingController> present(std::shared_ptr<platform::ui::View> view);
  void setColorScheme(platform::ColorScheme scheme);

  std::shared_ptr<platform::WindowScene> scene_;
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<platform::ViewController> game_;
  std::shared_ptr<platform::RecordingUrlOpener> opener_;
  std::shared_ptr<platform::RecordingImageLoader> images_;
};

}  // namespace zorvan::testing
