#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UiView.h"

namespace zorvan::platform {

// Values as the phone numbers them (over full screen is 5).
enum class ModalPresentationStyle {
  automatic = -2,
  none = -1,
  fullScreen = 0,
  pageSheet = 1,
  formSheet = 2,
  currentContext = 3,
  custom = 4,
  overFullScreen = 5,
  overCurrentContext = 6,
  popover = 7,
};

// A screen's controller. Controllers present each other in a chain that starts at a window's
// root: presenting adds one on top, dismissing takes one (and all above it) away. An animated
// transition ends on a later turn of the main queue; meanwhile a controller being dismissed
// reports it, and its presenter may already present the next one. Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  explicit ViewController(std::string kind = "UIViewController");
  virtual ~ViewController() = default;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // The controller's view, made on first use.
  const std::shared_ptr<UiView>& view();

  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  bool isBeingDismissed() const { return beingDismissed_; }
  bool isBeingPresented() const { return beingPresented_; }

  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
  bool isModalInPresentation() const { return modalInPresentation_; }
  void setModalInPresentation(bool value) { modalInPresentation_ = value; }

  // Presents on top of this controller. Refused (logged, completion not run) when this controller
  // already presents one that is not being dismissed, or the given one is presented elsewhere.
  void present(const std::shared_ptr<ViewController>& controller, bool animated,
               std::function<void()> completion = nullptr);
  // Dismisses what this controller presents, or this controller when it presents nothing.
  void dismiss(bool animated, std::function<void()> completion = nullptr);

  const std::string& kind() const { return kind_; }
  std::string description() const;

 protected:
  virtual void viewWillAppear() {}
  virtual void viewDidAppear() {}
  virtual void viewDidDisappear() {}

 private:
  void dismissPresented(bool animated, std::function<void()> completion);
  static void finishDismissal(const std::shared_ptr<ViewController>& presenter,
                              const std::shared_ptr<ViewController>& dismissed, const std::function<void()>& completion);
  void markBeingDismissed(bool value);

  std::string kind_;
  std::shared_ptr<UiView> view_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  bool beingDismissed_ = false;
  bool beingPresented_ = false;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::automatic;
  bool modalInPresentation_ = false;
};

}  // namespace zorvan::platform
