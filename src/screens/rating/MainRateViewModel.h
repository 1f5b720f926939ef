#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ViewColor.h"
#include "platform/observation/PassthroughSubject.h"
#include "platform/observation/Published.h"
#include "platform/runtime/Timer.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/skin/ZorvanSkinManager.h"
#include "presentation/viewmodel/ViewModel.h"
#include "telemetry/analytics/ZorvanAnalytics.h"

namespace zorvan {

// The rate window's view model: one to five stars lead, after a short pause, to the store's
// review page (4, 5) or to the feedback form (1-3); remind-later closes the card.
class MainRateViewModel : public ViewModel, public std::enable_shared_from_this<MainRateViewModel> {
 public:
  // The pause between a star tap and the next screen.
  static constexpr double kPauseAfterRating = 0.8;

  MainRateViewModel();

  void onAppear();
  void updateStars();
  void openFeedbackLater();
  void openStoreLater();
  void remindLater();
  // Whether a star tap's continuation is pending (further taps are ignored meanwhile).
  bool isContinuationPending() const;
  // The card left the screen: a star's pending next screen no longer opens.
  void onDisappear();

  Lazy<ZorvanSkinManager> skinManager;
  Lazy<ZorvanJsonConfigProtocol> jsonConfig;
  Lazy<ZorvanStorageDataProtocol> storageData;
  Lazy<ZorvanRouterProtocol> router;
  Lazy<ZorvanAnalytics> analytics;

  std::int64_t quantityStars = 0;
  platform::PassthroughSubject<bool> isShowStars;
  platform::Published<std::optional<platform::Image>> imageStarOne{this};
  platform::Published<std::optional<platform::Image>> imageStarTwo{this};
  platform::Published<std::optional<platform::Image>> imageStarThree{this};
  platform::Published<std::optional<platform::Image>> imageStarFour{this};
  platform::Published<std::optional<platform::Image>> imageStarFive{this};
  platform::Published<platform::Image> backgroundImageView{this};
  platform::Published<std::string> laterButton{this};
  platform::Published<std::string> gameLabel{this};
  platform::Published<std::string> rateUsLabel{this};
  platform::Published<std::optional<platform::ViewColor>> laterButtonColor{this};
  platform::Published<std::optional<platform::ViewColor>> gameLabelColor{this};
  platform::Published<std::optional<platform::ViewColor>> rateUsLabelColor{this};
  platform::Published<bool> skinEnable{this, false};

 private:
  void applySkinColors();
  void scheduleAfterRating(std::function<void(MainRateViewModel&)> continuation);
  void openStoreReview();
  void cancelPendingStep();

  // The pause's timer; it holds the model until it fires or is cancelled.
  std::weak_ptr<platform::Timer> pendingStep_;
};

}  // namespace zorvan
