/*
 * Declares the state and actions behind the feedback form, with the services they draw on. A view
 * reads the published fields and listens to the two subjects, while the text input reaches the
 * same object through the TextViewProtocol overrides, so both work on one shared state.
 * MainRateViewModel leads here for counts of 1 to 3 by passing its star count to the router. The
 * published fields hold a current value that can be read at any time; the subjects only pass
 * events on, so a listener must subscribe before the event is sent.
 */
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
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/skin/ZorvanSkinManager.h"
#include "presentation/viewmodel/ViewModel.h"
#include "presentation/widgets/TextView.h"
#include "telemetry/analytics/ZorvanAnalytics.h"

namespace zorvan {

// The feedback form's view model: the chosen stars, a prompt naming the game, the player's text,
// not now (back to the rate window) and send (on to the thank-you screen). It is also the model
// of its text input, which reports every edit.
class FeedbackViewModel : public ViewModel, public TextViewProtocol {
 public:
  FeedbackViewModel();

  void onAppear();
  void skipFeedback();
  void sendFeedback();
  // The change link: back to the rate window with the same count; no event, nothing stored.
  void changeRating();

  // The text input's model.
  platform::ViewColor textColor() override;
  platform::ViewColor textBackgroundColor() override;
  platform::ViewColor textBorderColor() override;
  void setLabelHidden(bool hidden) override;
  void textDidChange(const std::string& text) override;

  // The services are held through Lazy and not passed in, as the constructor takes no arguments.
  // The type named in each one matters: ZorvanContainer registers the skin manager and the
  // analytics under their concrete classes, the other three under their protocols.
  Lazy<ZorvanSkinManager> skinManager;
  Lazy<ZorvanJsonConfigProtocol> jsonConfig;
  Lazy<ZorvanStorageDataProtocol> storageData;
  Lazy<ZorvanRouterProtocol> router;
  Lazy<ZorvanAnalytics> analytics;

  // A plain field, unlike the published ones below: assigning it announces nothing by itself.
  std::int64_t quantityStars = 0;
  platform::PassthroughSubject<bool> isShowStars;
  platform::PassthroughSubject<bool> hiddenLabelTextView;
  // Each published field is given this as its owner. The ViewModel base is fully constructed
  // before any of these members, so the pointer already refers to a complete base.
  platform::Published<std::string> textLabel{this};
  platform::Published<std::string> feedbackLabel{this};
  platform::Published<std::string> changeButton{this};
  platform::Published<std::string> notNowButton{this};
  platform::Published<std::string> sentButton{this};
  platform::Published<std::string> dialogText{this};
  // An empty colour is a state of its own, distinct from any real colour, and it is what these
  // fields hold until one is assigned.
  platform::Published<std::optional<platform::ViewColor>> textLabelColor{this};
  platform::Published<std::optional<platform::ViewColor>> feedbackLabelColor{this};
  platform::Published<std::optional<platform::ViewColor>> changeButtonColor{this};
  platform::Published<std::optional<platform::ViewColor>> notNowButtonColor{this};
  platform::Published<std::optional<platform::ViewColor>> sentButtonColor{this};
  platform::Published<std::optional<platform::ViewColor>> dialogTextColor{this};
  platform::Published<std::optional<platform::ViewColor>> dialogTextBackgroundColor{this};
  platform::Published<std::optional<platform::ViewColor>> dialogTextBorderColor{this};
  // The pieces are not declared in drawing order: skinnedButtonLabel takes left, centre, right, so
  // pick them by name and not by position.
  platform::Published<std::optional<platform::Image>> leftImageLeftSide{this};
  platform::Published<std::optional<platform::Image>> leftImageRightSide{this};
  platform::Published<std::optional<platform::Image>> leftImageCenter{this};
  platform::Published<std::optional<platform::Image>> rightImageRightSide{this};
  platform::Published<std::optional<platform::Image>> rightImageLeftSide{this};
  platform::Published<std::optional<platform::Image>> rightImageCenter{this};
  platform::Published<std::optional<platform::Image>> starImageOne{this};
  platform::Published<std::optional<platform::Image>> starImageTwo{this};
  platform::Published<std::optional<platform::Image>> starImageThree{this};
  platform::Published<std::optional<platform::Image>> starImageFour{this};
  platform::Published<std::optional<platform::Image>> starImageFive{this};
  // Not optional, unlike the pictures above: without a picture it holds a default Image.
  platform::Published<platform::Image> backgroundImage{this};
  platform::Published<bool> skinEnable{this, false};

 private:
  void applySkinColors();
  void applySkinImages();
};

}  // namespace zorvan
