/*
 * Defines the interface between code that wants a screen shown and the code that shows it. Callers
 * hold the router by its base type and pass plain values, a view controller or follow-up actions;
 * apart from the root controller query, nothing is returned, so a screen's outcome can only come
 * back by another route, such as an action.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Value.h>

namespace zorvan {

namespace platform {
// Declared only, since the interface uses it through shared pointers and never needs its
// definition.
class ViewController;
}
class ZorvanInterCodeError;

// The one service through which the library puts something on the screen.
class ZorvanRouterProtocol {
 public:
  using Action = std::function<void()>;

  // Virtual so that a router can be deleted through this type.
  virtual ~ZorvanRouterProtocol() = default;

  virtual void dismiss() = 0;
  // The top-most presented view controller of the key window, or none.
  virtual std::shared_ptr<platform::ViewController> getRootViewController() = 0;
  virtual void showLoadingView() = 0;
  virtual void showTroublesDialogView() = 0;
  virtual void showProfileView() = 0;
  virtual void showAuthView(bool isBinding) = 0;
  virtual void showAttentionView() = 0;
  virtual void showWebView() = 0;
  virtual void showSharingView(const std::vector<Value>& items) = 0;
  virtual void showAuthTarvoView(bool isBinding, const std::string& clientId) = 0;
  virtual void showEULAView() = 0;
  // Actions are passed by value, so an implementation can keep one beyond the call. An Action may
  // be empty, and calling an empty std::function throws.
  virtual void showAttentionAuthView(const ZorvanInterCodeError& error, Action callback) = 0;
  // The type allows any 64-bit count, negative ones included; no range is enforced here.
  virtual void showMainRateView(std::int64_t quantityStars) = 0;
  virtual void showFeedbackView(std::int64_t quantityStars) = 0;
  virtual void showFinishView() = 0;
  virtual void showHintView() = 0;
  // Dialogs opened with a header and a text take localisation keys.
  virtual void showAlertView(const std::string& header, const std::string& text, Action alertAction) = 0;
  virtual void showTrackingTransparencyView(Action action) = 0;
  virtual void showLogCollectorView(const std::string& header, const std::string& text, Action alertAction) = 0;
  virtual void showErrorView(const std::string& header, const std::string& text) = 0;
  virtual void showIDFAView(const std::string& header, const std::string& text, Action doneAction,
                            Action cancelAction) = 0;
  virtual void showDeletingAccountView() = 0;
  virtual void show(const std::shared_ptr<platform::ViewController>& viewController) = 0;
  virtual void showToastView(const std::string& text) = 0;
  // Separate from dismiss(), so a caller can name the loading indicator alone.
  virtual void dismissLoading() = 0;
};

}  // namespace zorvan
