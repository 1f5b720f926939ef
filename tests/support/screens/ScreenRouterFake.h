/*
 * Replaces the screen router in tests with a journal of text entries and the callbacks of the
 * latest dialogs. Calls reach the journal through note(), in the order the screen makes them, and
 * no call presents a controller or runs a callback. The test reads calls() to check the order and
 * invokes the stored callbacks itself to play the player's answer.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "presentation/router/ZorvanRouterProtocol.h"

namespace zorvan::testing {

// A router that presents nothing and records each call by name (with its arguments where they
// tell the calls apart), so a screen's actions can be checked in order. It can also record into a
// shared journal, to interleave its calls with another fake's.
class ScreenRouterFake final : public ZorvanRouterProtocol {
 public:
  explicit ScreenRouterFake(std::shared_ptr<std::vector<std::string>> journal = nullptr);

  // Hands out the journal itself, not a copy, so a test can clear it between steps. With a shared
  // journal that also removes the other fake's entries.
  std::vector<std::string>& calls() { return *journal_; }
  // The callback of the latest call that took one. Nothing here resets it, so it stays set after
  // dismiss(); check the journal before taking it for the callback of a particular dialog.
  Action lastAction;
  Action lastCancelAction;

  void dismiss() override { note("dismiss"); }
  // Answers null and leaves no entry, so a screen asking for the root controller cannot be seen in
  // the journal.
  std::shared_ptr<platform::ViewController> getRootViewController() override { return nullptr; }
  void showLoadingView() override { note("showLoadingView"); }
  void showTroublesDialogView() override { note("showTroublesDialogView"); }
  void showProfileView() override { note("showProfileView"); }
  void showAuthView(bool isBinding) override { note(std::string("showAuthView ") + (isBinding ? "true" : "false")); }
  void showAttentionView() override { note("showAttentionView"); }
  void showWebView() override { note("showWebView"); }
  void showSharingView(const std::vector<Value>& items) override;
  void showAuthTarvoView(bool isBinding, const std::string& clientId) override;
  void showEULAView() override { note("showEULAView"); }
  void showAttentionAuthView(const ZorvanInterCodeError& error, Action callback) override;
  // The count is part of the entry: four stars give "showMainRateView 4".
  void showMainRateView(std::int64_t quantityStars) override {
    note("showMainRateView " + std::to_string(quantityStars));
  }
  void showFeedbackView(std::int64_t quantityStars) override {
    note("showFeedbackView " + std::to_string(quantityStars));
  }
  void showFinishView() override { note("showFinishView"); }
  void showHintView() override { note("showHintView"); }
  void showAlertView(const std::string& header, const std::string& text, Action alertAction) override;
  void showTrackingTransparencyView(Action action) override;
  void showLogCollectorView(const std::string& header, const std::string& text, Action alertAction) override;
  void showErrorView(const std::string& header, const std::string& text) override;
  void showIDFAView(const std::string& header, const std::string& text, Action doneAction,
                    Action cancelAction) override;
  void showDeletingAccountView() override { note("showDeletingAccountView"); }
  // The controller is not kept, so the entry tells that something was shown but not what.
  void show(const std::shared_ptr<platform::ViewController>&) override { note("show"); }
  void showToastView(const std::string& text) override { note("showToastView " + text); }
  void dismissLoading() override { note("dismissLoading"); }

  // Public, so a test can put its own markers between the router's entries.
  void note(std::string call) { journal_->push_back(std::move(call)); }

 private:
  std::shared_ptr<std::vector<std::string>> journal_;
};

}  // namespace zorvan::testing
