/*
 * Implements the router by writing each call to the journal and doing nothing else. Each method
 * passes its own name as the operation and, where it has a simple argument, that argument as the
 * detail text. No state is kept between calls, so calls need no particular order and show methods
 * need no matching dismiss.
 */
#include "presentation/router/ZorvanRouter.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {

// Fixes the journal's component name in one place; the detail stays empty for calls without a
// recorded argument.
void record(const std::string& operation, const std::string& detail = {}) {
  StandInJournal::record("ZorvanRouter", operation, detail);
}

}  // namespace

void ZorvanRouter::dismiss() { record("dismiss"); }
std::shared_ptr<platform::ViewController> ZorvanRouter::getRootViewController() {
  // Even a mere query leaves an entry, so canPresentScreen() adds one to the journal and then
  // answers false with this router.
  record("getRootViewController");
  return nullptr;
}
void ZorvanRouter::showLoadingView() { record("showLoadingView"); }
void ZorvanRouter::showTroublesDialogView() { record("showTroublesDialogView"); }
void ZorvanRouter::showProfileView() { record("showProfileView"); }
void ZorvanRouter::showAuthView(bool isBinding) { record("showAuthView", isBinding ? "true" : "false"); }
void ZorvanRouter::showAttentionView() { record("showAttentionView"); }
void ZorvanRouter::showWebView() { record("showWebView"); }
// The items are not recorded, not even their number.
void ZorvanRouter::showSharingView(const std::vector<Value>&) { record("showSharingView"); }
// Only the binding flag reaches the journal; the client id is left out.
void ZorvanRouter::showAuthTarvoView(bool isBinding, const std::string&) {
  record("showAuthTarvoView", isBinding ? "true" : "false");
}
void ZorvanRouter::showEULAView() { record("showEULAView"); }
// The error and the callback are both dropped, so code that waits for the callback gets no answer
// from here.
void ZorvanRouter::showAttentionAuthView(const ZorvanInterCodeError&, Action) { record("showAttentionAuthView"); }
void ZorvanRouter::showMainRateView(std::int64_t quantityStars) {
  record("showMainRateView", std::to_string(quantityStars));
}
void ZorvanRouter::showFeedbackView(std::int64_t quantityStars) {
  record("showFeedbackView", std::to_string(quantityStars));
}
void ZorvanRouter::showFinishView() { record("showFinishView"); }
void ZorvanRouter::showHintView() { record("showHintView"); }
// Header and text are joined by one space: "a" and "b" are recorded as "a b".
void ZorvanRouter::showAlertView(const std::string& header, const std::string& text, Action) {
  record("showAlertView", header + " " + text);
}
void ZorvanRouter::showTrackingTransparencyView(Action) { record("showTrackingTransparencyView"); }
void ZorvanRouter::showLogCollectorView(const std::string& header, const std::string& text, Action) {
  record("showLogCollectorView", header + " " + text);
}
void ZorvanRouter::showErrorView(const std::string& header, const std::string& text) {
  record("showErrorView", header + " " + text);
}
// Neither the done nor the cancel action runs, so no choice is ever reported back.
void ZorvanRouter::showIDFAView(const std::string& header, const std::string& text, Action, Action) {
  record("showIDFAView", header + " " + text);
}
void ZorvanRouter::showDeletingAccountView() { record("showDeletingAccountView"); }
// The controller is neither kept nor recorded; only the call is.
void ZorvanRouter::show(const std::shared_ptr<platform::ViewController>&) { record("show"); }
void ZorvanRouter::showToastView(const std::string& text) { record("showToastView", text); }
void ZorvanRouter::dismissLoading() { record("dismissLoading"); }

}  // namespace zorvan
