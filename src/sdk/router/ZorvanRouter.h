#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/graphics/ViewColor.h"
#include "platform/ui/HostingController.h"
#include "platform/ui/UiView.h"
#include "presentation/router/ZorvanEULADelegate.h"
#include "presentation/router/ZorvanProfileDelegate.h"
#include "presentation/router/ZorvanRouterDelegate.h"
#include "presentation/router/ZorvanRouterProtocol.h"

namespace zorvan {

class ZorvanAnalytics;

// Puts the library's screens on the screen: builds each one, presents it over the top-most view
// controller of the key window, dismisses the top-most screen the library presented, shows the
// loading overlay and toasts, and answers the licence-agreement and profile screens' choices.
// Runs on the main thread; a call made on another thread is moved to the main queue.
class ZorvanRouter : public ZorvanRouterProtocol,
                     public ZorvanEULADelegate,
                     public ZorvanProfileDelegate,
                     public std::enable_shared_from_this<ZorvanRouter> {
 public:
  // Collaborators from the shared container: the logger when registered, the others on first use.
  ZorvanRouter();

  // Presentation hand-off: with a delegate, prepared screens go to it instead of being presented.
  std::shared_ptr<ZorvanRouterDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ZorvanRouterDelegate> delegate) { delegate_ = std::move(delegate); }

  void dismiss() override;
  std::shared_ptr<platform::ViewController> getRootViewController() override;
  void showLoadingView() override;
  void showTroublesDialogView() override;
  void showProfileView() override;
  void showAuthView(bool isBinding) override;
  void showAttentionView() override;
  void showWebView() override;
  void showSharingView(const std::vector<Value>& items) override;
  void showAuthTarvoView(bool isBinding, const std::string& clientId) override;
  void showEULAView() override;
  void showAttentionAuthView(const ZorvanInterCodeError& error, Action callback) override;
  void showMainRateView(std::int64_t quantityStars) override;
  void showFeedbackView(std::int64_t quantityStars) override;
  void showFinishView() override;
  void showHintView() override;
  void showAlertView(const std::string& header, const std::string& text, Action alertAction) override;
  void showTrackingTransparencyView(Action action) override;
  void showLogCollectorView(const std::string& header, const std::string& text, Action alertAction) override;
  void showErrorView(const std::string& header, const std::string& text) override;
  void showIDFAView(const std::string& header, const std::string& text, Action doneAction,
                    Action cancelAction) override;
  void showDeletingAccountView() override;
  void show(const std::shared_ptr<platform::ViewController>& viewController) override;
  void showToastView(const std::string& text) override;
  void dismissLoading() override;

  void zorvanEULAAccept() override;
  void zorvanEULARead() override;
  void zorvanRead() override;

  // The loading overlay's container and controller, made once.
  const std::shared_ptr<platform::UiView>& overlayContainer() const { return overlayContainer_; }
  const std::shared_ptr<platform::HostingController>& loadingController() const { return loadingController_; }

 private:
  // Off the main thread: queues the operation (taking this router) on the main queue and answers
  // true; on it: answers false, and the caller goes on.
  template <class F>
  bool deferUnlessMain(F&& operation);

  // Whether the screen went up (or to the presentation hand-off): not without a controller to go over.
  bool presentScreen(std::shared_ptr<platform::ui::View> view,
                     std::optional<platform::ViewColor> background = std::nullopt);
  std::shared_ptr<platform::ViewController> topMostViewController() const;
  std::shared_ptr<platform::Window> overlayWindow() const;
  bool presentedByLibrary(const std::shared_ptr<platform::ViewController>& controller);
  void remember(const std::shared_ptr<platform::ViewController>& controller);
  void logVerbose(const std::string& message) const;
  void logError(const std::string& message, const std::optional<Error>& error = std::nullopt) const;

  std::weak_ptr<ZorvanRouterDelegate> delegate_;
  std::shared_ptr<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanAnalytics> analytics_;
  Lazy<ZorvanStorageDataProtocol> storageData_;
  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  std::shared_ptr<platform::UiView> overlayContainer_;
  std::shared_ptr<platform::HostingController> loadingController_;
  // The controllers this router presented, so that dismiss() never takes one of the game's.
  std::vector<std::weak_ptr<platform::ViewController>> presented_;
};

}  // namespace zorvan
