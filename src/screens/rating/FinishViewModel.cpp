/*
 * Fills the thank-you screen's state when it appears, from the skin or from the bundle, and closes
 * it through the router.
 */
#include "screens/rating/FinishViewModel.h"

#include "screens/rating/StarRow.h"

namespace zorvan {

FinishViewModel::FinishViewModel() {
  resolveBundle();
  skinEnable = skinManager->skinNameIsEnable();
}

void FinishViewModel::onAppear() {
  const bool skinned = skinManager->skinNameIsEnable();
  okButtonColor = platform::ViewColor::white();
  if (skinned) {
    const auto& skin = *skinManager.get();
    finishImage = skinPicture(skin, "bg");
    imageCenter = skinPicture(skin, "button1BoxCenter");
    imageLeftSide = skinPicture(skin, "button1BoxLeft");
    imageRightSide = skinPicture(skin, "button1BoxRight");
  } else {
    // Still a value, though a blank one, so the view must check skinEnable before drawing it.
    finishImage = platform::Image{};
    imageCenter = image("buttonDef2BoxCenter@2x");
    imageLeftSide = image("buttonDef2BoxLeft@2x");
    imageRightSide = image("buttonDef2BoxRight@2x");
  }
  thankLabel = string("thanx");
  secondLabelText = string("second_text");
  // Sent last, so the texts and pictures are set before the content shows.
  isShowView.send(true);
}

void FinishViewModel::close() { router->dismiss(); }

}  // namespace zorvan
