/*
 * Opens the rating window through the router when the stored flags and the configuration switch
 * both allow it. The forced variant neither reads nor writes the flags, but the switch still
 * applies to it.
 */
#include "sdk/facade/ZorvanSDKInstance.h"

namespace zorvan {

bool ZorvanSDKInstance::readAppReviewEnabled() {
  const bool enabled = jsonConfig_->getBool("ZorvanAppReviewEnabled");
  appReviewEnabled_.store(enabled);
  return enabled;
}

void ZorvanSDKInstance::applicationReview() {
  if (storageData_->loadBool("SHOW_RATE_CONTROLLER")) return;
  showRateWindow();
}

// Once SHOW_RATE_CONTROLLER is set, the window is asked for again only while NOT_RATED is true.
void ZorvanSDKInstance::additionalApplicationReview() {
  if (storageData_->loadBool("SHOW_RATE_CONTROLLER") && !storageData_->loadBool("NOT_RATED")) return;
  showRateWindow();
}

void ZorvanSDKInstance::showRateWindow() {
  logger_->verbose("RateViewController");
  // Marked whether or not the window opens, so a later applicationReview stays quiet.
  storageData_->saveBool(true, "SHOW_RATE_CONTROLLER");
  if (readAppReviewEnabled()) router_->showMainRateView(0);
}

void ZorvanSDKInstance::forcedApplicationReview() {
  if (readAppReviewEnabled()) router_->showMainRateView(0);
}

void ZorvanSDKInstance::showTroublesDialog() { router_->showTroublesDialogView(); }

}  // namespace zorvan
