/*
 * Stands in for the router and turns each request to show or dismiss something into a timeline
 * entry. Nothing is displayed and the actions passed along are never run, so a test checks what
 * was requested and not what a user would do next. The only state besides the timeline is the root
 * view controller, which callers can fetch and a test can replace.
 */
#pragma once

#include <memory>

#include "platform/ui/ViewController.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "support/facade/Timeline.h"

namespace zorvan::testing {

// A router that shows nothing and writes each request into the timeline as "router <operation>
// <arguments>": what the facade asked to be shown, without a window.
class RecordingRouter : public ZorvanRouterProtocol {
 public:
  explicit RecordingRouter(std::shared_ptr<Timeline> timeline) : timeline_(std::move(timeline)) {}

  void dismiss() override { add("dismiss"); }
  // Asking for the root leaves no entry, so lookups do not disturb checks on the order of screens.
  // The result is null once a test has set a null root.
  std::shared_ptr<platform::ViewController> getRootViewController() override { return root_; }
  // The game's screen that screens and sign-in clients present over: the game's own controller
  // until a test takes it away (a game with nowhere to show a screen) or gives another.
  void setRootViewController(std::shared_ptr<platform::ViewController> root) { root_ = std::move(root); }
  void showLoadingView() override { add("showLoadingView"); }
  void showTroublesDialogView() override { add("showTroublesDialogView"); }
  void showProfileView() override { add("showProfileView"); }
  // The flag is written as a word, so a binding request reads "router showAuthView true".
  void showAuthView(bool isBinding) override { add("showAuthView", isBinding ? "true" : "false"); }
  void showAttentionView() override { add("showAttentionView"); }
  void showWebView() override { add("showWebView"); }
  void showSharingView(const std::vector<Value>&) override { add("showSharingView"); }
  void showAuthTarvoView(bool isBinding, const std::string&) override {
    add("showAuthTarvoView", isBinding ? "true" : "false");
  }
  void showEULAView() override { add("showEULAView"); }
  // The action is discarded together with the error. A flow that continues only from this action
  // stops here, as it does for the alert, tracking, log collector and IDFA views.
  void showAttentionAuthView(const ZorvanInterCodeError&, Action) override { add("showAttentionAuthView"); }
  void showMainRateView(std::int64_t stars) override { add("showMainRateView", std::to_string(stars)); }
  void showFeedbackView(std::int64_t stars) override { add("showFeedbackView", std::to_string(stars)); }
  void showFinishView() override { add("showFinishView"); }
  void showHintView() override { add("showHintView"); }
  void showAlertView(const std::string& header, const std::string& text, Action) override {
    // Header and text are joined by one space with no mark between them, so "A B" with "C" and "A"
    // with "B C" give the same entry.
    add("showAlertView", header + " " + text);
  }
  void showTrackingTransparencyView(Action) override { add("showTrackingTransparencyView"); }
  void showLogCollectorView(const std::string& header, const std::string& text, Action) override {
    add("showLogCollectorView", header + " " + text);
  }
  void showErrorView(const std::string& header, const std::string& text) override {
    add("showErrorView", header + " " + text);
  }
  void showIDFAView(const std::string& header, const std::string& text, Action, Action) override {
    add("showIDFAView", header + " " + text);
  }
  void showDeletingAccountView() override { add("showDeletingAccountView"); }
  void show(const std::shared_ptr<platform::ViewController>&) override { add("show"); }
  void showToastView(const std::string& text) override { add("showToastView", text); }
  void dismissLoading() override { add("dismissLoading"); }

 private:
  // Operations without arguments get no trailing space: dismiss is recorded as "router dismiss".
  void add(const std::string& operation, const std::string& arguments = {}) {
    timeline_->add("router " + operation + (arguments.empty() ? "" : " " + arguments));
  }
  std::shared_ptr<Timeline> timeline_;
  // A controller exists from the start, so code that needs something to present over works without
  // any setup in the test.
  std::shared_ptr<platform::ViewController> root_ = std::make_shared<platform::ViewController>("GameViewController");
};

}  // namespace zorvan::testing
