/*
 * Declares the state that FinishView draws and the two calls it makes: onAppear to fill that
 * state, and close for the OK button.
 */
#pragma once

#include <optional>
#include <string>

#include "core/container/Lazy.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ViewColor.h"
#include "platform/observation/PassthroughSubject.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/skin/ZorvanSkinManager.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The thank-you screen's view model: two lines and an OK button, from the skin when it is on.
class FinishViewModel : public ViewModel {
 public:
  FinishViewModel();

  void onAppear();
  void close();

  Lazy<ZorvanSkinManager> skinManager;
  Lazy<ZorvanRouterProtocol> router;
  // An event without a stored value: the view must be subscribed before onAppear sends it, and
  // keeps the flag itself.
  platform::PassthroughSubject<bool> isShowView;
  platform::Published<std::optional<platform::Image>> finishImage{this};
  platform::Published<std::string> thankLabel{this};
  platform::Published<std::string> secondLabelText{this};
  platform::Published<std::string> okButton{this, "Ok"};
  // Declared left, right, centre, but skinnedButtonLabel expects left, centre, right.
  platform::Published<std::optional<platform::Image>> imageLeftSide{this};
  platform::Published<std::optional<platform::Image>> imageRightSide{this};
  platform::Published<std::optional<platform::Image>> imageCenter{this};
  platform::Published<std::optional<platform::ViewColor>> okButtonColor{this};
  // Set in the constructor, so the first drawing already knows which look to use.
  platform::Published<bool> skinEnable{this, false};
};

}  // namespace zorvan
