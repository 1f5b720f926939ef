/*
 * Runs the rate window: it loads texts, pictures and colours, then carries a star tap through a
 * short pause to the next screen. Both destinations share scheduleAfterRating, which keeps at most
 * one timer pending. Remind-later and the window's disappearance cancel that timer, so no screen
 * opens after the player has left. How the window was left is kept in storage as a time and a
 * flag.
 */
#include "screens/rating/MainRateViewModel.h"

#include "core/settings/ServiceAddresses.h"
#include "platform/application/UrlOpener.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/url/PercentEncoding.h"
#include "platform/url/Url.h"
#include "presentation/color/ColorFromHex.h"
#include "screens/rating/StarRow.h"

namespace zorvan {

MainRateViewModel::MainRateViewModel() {
  resolveBundle();
  skinEnable = skinManager->skinNameIsEnable();
}

void MainRateViewModel::onAppear() {
  analytics->trackEvent("rate-window-open");
  storageData->saveBool(true, "NOT_RATED");
  const auto gameName = jsonConfig->getString("ZorvanGameAppName", "Not app name");
  gameLabel = withGameName(string("like_game"), gameName);
  rateUsLabel = string("rate_us");
  laterButton = string("remind_later");
  updateStars();
}

void MainRateViewModel::updateStars() {
  const bool skinned = skinManager->skinNameIsEnable();
  // A null skin makes starPictures use the bundle's pictures alone.
  auto stars = starPictures(quantityStars, *this, skinned ? skinManager.get().get() : nullptr);
  imageStarOne = stars[0];
  imageStarTwo = stars[1];
  imageStarThree = stars[2];
  imageStarFour = stars[3];
  imageStarFive = stars[4];
  isShowStars.send(true);
  if (skinned) {
    applySkinColors();
    backgroundImageView = skinPicture(*skinManager.get(), "bg").value_or(platform::Image{});
  } else {
    laterButtonColor = platform::ViewColor::primary();
    gameLabelColor = platform::ViewColor::primary();
    rateUsLabelColor = platform::ViewColor::primary();
  }
  // This runs on appearing as well as on a tap, so a window opened with no stars chosen reports
  // rate-window-star-0, and a tap on the fourth star then reports rate-window-star-4.
  analytics->trackEvent("rate-window-star-" + std::to_string(quantityStars));
}

void MainRateViewModel::applySkinColors() {
  const auto& colors = skinManager->jsonColorParameters();
  auto subline = colors.find("text_subline");
  auto headline = colors.find("text_headline");
  // Both colours are needed: if either is absent, all three labels keep the colours they had.
  if (subline == colors.end() || headline == colors.end()) return;
  laterButtonColor = colorFromHex(subline->second);
  gameLabelColor = colorFromHex(headline->second);
  rateUsLabelColor = colorFromHex(subline->second);
}

// Replaces any earlier pending step. The model must be owned by a shared_ptr, as shared_from_this
// throws otherwise.
void MainRateViewModel::scheduleAfterRating(std::function<void(MainRateViewModel&)> continuation) {
  cancelPendingStep();
  pendingStep_ = platform::RunLoop::main().scheduleTimer(
      platform::seconds(kPauseAfterRating), false,
      [self = shared_from_this(), continuation = std::move(continuation)](platform::Timer&) {
        // Cleared before the continuation runs: that closes the window, and a resulting
        // onDisappear then finds no timer to cancel.
        self->pendingStep_.reset();
        continuation(*self);
      });
}

bool MainRateViewModel::isContinuationPending() const {
  auto step = pendingStep_.lock();
  // A cancelled timer may still be alive for a while, so its validity is checked too.
  return step && step->isValid();
}

void MainRateViewModel::cancelPendingStep() {
  if (auto step = pendingStep_.lock()) step->invalidate();
  pendingStep_.reset();
}

void MainRateViewModel::onDisappear() { cancelPendingStep(); }

void MainRateViewModel::openFeedbackLater() {
  scheduleAfterRating([](MainRateViewModel& self) {
    // The rate window is closed first, so that the dismissal cannot hit the feedback form.
    self.router->dismiss();
    self.router->showFeedbackView(self.quantityStars);
  });
}

void MainRateViewModel::openStoreLater() {
  scheduleAfterRating([](MainRateViewModel& self) {
    self.router->dismiss();
    self.openStoreReview();
  });
}

void MainRateViewModel::openStoreReview() {
  // Without a store id no page opens, but the time and the flag below are still saved. An id of
  // 123 gives a path of /app/id123.
  if (auto id = jsonConfig->getString("ZorvanAppstoreId")) {
    // The store application's own scheme has no handler here; its web page takes the same path.
    const auto link = "https://" + serviceAddresses().appStore + "/app/id" + platform::percentEncode(*id) +
                      "?action=write-review";
    if (platform::Url::parse(link)) platform::urlOpener()->open(link);
  }
  storageData->saveDouble(platform::clock()->secondsSince1970(), "CURRENT_TIME");
  // The same key is set to true by remindLater, which tells the two ways of leaving apart.
  storageData->saveBool(false, "BUTTON_CLICKED_NOT_NOW");
}

void MainRateViewModel::remindLater() {
  // The player chose to leave: a star tapped just before no longer leads anywhere.
  cancelPendingStep();
  router->dismiss();
  analytics->trackEvent("rate-window-later");
  storageData->saveDouble(platform::clock()->secondsSince1970(), "CURRENT_TIME");
  storageData->saveBool(true, "BUTTON_CLICKED_NOT_NOW");
}

}  // namespace zorvan
