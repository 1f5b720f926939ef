#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/ui/UiView.h"
#include "platform/ui/ViewController.h"

namespace zorvan::platform {

// A window of a scene: a root view controller, the key-window flag and the views added over it.
class Window : public UiView {
 public:
  explicit Window(Size bounds = Size{390, 844}) : UiView("UIWindow"), bounds_(bounds) {}

  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  void setRootViewController(std::shared_ptr<ViewController> controller) { root_ = std::move(controller); }

  bool isKeyWindow() const { return key_; }
  // Makes this the key window; the previous key window of every connected scene resigns.
  void makeKeyAndVisible();
  void resignKeyWindow() { key_ = false; }

  Size bounds() const { return bounds_; }
  // A new size (a rotation): the screens shown in it are rendered again.
  void setBounds(Size bounds);

  // The edges covered by the system (status bar, notch, home indicator); screens are laid out
  // inside them unless a node ignores them.
  EdgeInsets safeAreaInsets() const { return safeAreaInsets_; }
  void setSafeAreaInsets(EdgeInsets insets);

 protected:
  Window* asWindow() override { return this; }

 private:
  std::shared_ptr<ViewController> root_;
  bool key_ = false;
  Size bounds_;
  EdgeInsets safeAreaInsets_;
};

}  // namespace zorvan::platform
