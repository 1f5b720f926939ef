/*
 * Declares a concrete router that overrides the whole router interface, so it can be created and
 * passed wherever a ZorvanRouterProtocol is expected. It has no data members and no constructor of
 * its own.
 */
#pragma once

#include "presentation/router/ZorvanRouterProtocol.h"

namespace zorvan {

// Stand-in until the presentation shell is built: nothing is shown, no action runs, there is no
// root view controller, and every call is recorded in the stand-in journal.
class ZorvanRouter : public ZorvanRouterProtocol {
 public:
  void dismiss() override;
  // Callers must handle the null result, which is the only one this class gives.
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
  // The callback is accepted to satisfy the interface and destroyed when the call returns.
  void showAttentionAuthView(const ZorvanInterCodeError& error, Action callback) override;
  void showMainRateView(std::int64_t quantityStars) override;
  void showFeedbackView(std::int64_t quantityStars) override;
  void showFinishView() override;
  void showHintView() override;
  void showAlertView(const std::string& header, const std::string& text, Action alertAction) override;
  void showTrackingTransparencyView(Action action) override;
  void showLogCollectorView(const std::string& header, const std::string& text, Action alertAction) override;
  void showErrorView(const std::string& header, const std::string& text) override;
  // Both actions have the same type, so their order is all that tells them apart.
  void showIDFAView(const std::string& header, const std::string& text, Action doneAction,
                    Action cancelAction) override;
  void showDeletingAccountView() override;
  // Holds no reference after the call, so the controller's lifetime stays with the caller.
  void show(const std::shared_ptr<platform::ViewController>& viewController) override;
  void showToastView(const std::string& text) override;
  void dismissLoading() override;
};

}  // namespace zorvan
