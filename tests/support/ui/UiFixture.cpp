/*
 * Builds a small running application around each test and takes it down afterwards. SetUp() clears
 * shared platform state, then connects a scene, a window and a root controller and installs the
 * recording fakes; TearDown() undoes this before the base fixture ends. The helpers start from
 * game_ and follow the presented controllers, so they act on whatever screen is on top.
 */
#include "support/ui/UiFixture.h"

#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/Pasteboard.h"

namespace zorvan::testing {

void UiFixture::SetUp() {
  RuntimeFixture::SetUp();
  auto& app = platform::ApplicationScenes::shared();
  // The scene registry is shared by the whole process, so it is emptied before this test's scene
  // is connected.
  app.reset();
  scene_ = std::make_shared<platform::WindowScene>("game-scene");
  window_ = std::make_shared<platform::Window>();
  game_ = std::make_shared<platform::ViewController>("GameViewController");
  window_->setRootViewController(game_);
  scene_->addWindow(window_);
  app.connect(scene_);
  window_->makeKeyAndVisible();
  opener_ = std::make_shared<platform::RecordingUrlOpener>();
  platform::setUrlOpener(opener_);
  images_ = std::make_shared<platform::RecordingImageLoader>();
  platform::setImageLoader(images_);
  platform::Pasteboard::general().clear();
  platform::FontRegistry::shared().reset();
  platform::Screen::main().setScale(1.0);
}

void UiFixture::TearDown() {
  platform::ApplicationScenes::shared().reset();
  // The opener and the loader are installed process-wide; clearing them keeps later code from
  // reaching this test's recordings.
  platform::setUrlOpener(nullptr);
  platform::setImageLoader(nullptr);
  platform::FontRegistry::shared().reset();
  game_.reset();
  window_.reset();
  scene_.reset();
  RuntimeFixture::TearDown();
}

std::shared_ptr<platform::ViewController> UiFixture::topController() const {
  // game_ must be set, so call this between SetUp() and TearDown(). If the game presents A and A
  // presents B, the loop ends at B.
  auto top = game_;
  while (auto next = top->presentedViewController()) top = next;
  return top;
}

std::shared_ptr<platform::HostingController> UiFixture::topScreen() {
  auto host = std::dynamic_pointer_cast<platform::HostingController>(topController());
  // Called for its effect, not its result: the tree is rendered before the test reads it.
  if (host) host->rootNode();
  return host;
}

std::shared_ptr<platform::HostingController> UiFixture::present(std::shared_ptr<platform::ui::View> view) {
  auto host = platform::HostingController::make(std::move(view));
  // Goes over the topmost controller, not the game's root, so repeated calls stack screens.
  topController()->present(host, false);
  drainMain();
  return host;
}

void UiFixture::setColorScheme(platform::ColorScheme scheme) {
  platform::ApplicationScenes::shared().setColorScheme(scheme);
}

}  // namespace zorvan::testing
