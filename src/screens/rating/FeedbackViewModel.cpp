/*
 * Prepares the feedback form and acts on its buttons. On appearance it loads colours and pictures
 * if a skin is enabled, then the texts and stars, and finally signals the view to show its rows.
 * Skipping and changing the rating both return to the rate window with the same star count, while
 * sending records the feedback and moves on to the finish view. Typed text arrives through
 * textDidChange() and waits in dialogText until it is sent.
 */
#include "screens/rating/FeedbackViewModel.h"

#include "platform/runtime/Clock.h"
#include "presentation/color/ColorFromHex.h"
#include "screens/rating/StarRow.h"

namespace zorvan {

using platform::Color;
using platform::ViewColor;

FeedbackViewModel::FeedbackViewModel() {
  resolveBundle();
  // Set on construction, because the view reads it in body() before onAppear() has run.
  skinEnable = skinManager->skinNameIsEnable();
}

void FeedbackViewModel::onAppear() {
  const auto appName = jsonConfig->checkJsonWithString("ZorvanGameAppName").value_or("Not app name");
  const auto format = string("tell_us");
  if (skinManager->skinNameIsEnable()) applySkinColors();
  storageData->saveBool(true, "NOT_RATED");
  applySkinImages();
  notNowButton = string("not_now_btn");
  sentButton = string("send_btn");
  textLabel = withGameName(format, appName);
  changeButton = string("change");
  feedbackLabel = std::string(" ").append(string("your_feedback"));
  const bool skinned = skinManager->skinNameIsEnable();
  // Without a skin a null pointer is passed, so the stars are chosen with no skin to draw on.
  auto stars = starPictures(quantityStars, *this, skinned ? skinManager.get().get() : nullptr);
  starImageOne = stars[0];
  starImageTwo = stars[1];
  starImageThree = stars[2];
  starImageFour = stars[3];
  starImageFive = stars[4];
  // Sent last: the view builds its rows on this signal, and by now their texts, colours and
  // pictures are in place.
  isShowStars.send(true);
}

// A skin colour that is missing or malformed takes the colour the card has without the skin, so
// that no text or box turns invisible.
void FeedbackViewModel::applySkinColors() {
  const auto& colors = skinManager->jsonColorParameters();
  auto pick = [&colors](const char* key, const ViewColor& fallback) {
    auto found = colors.find(key);
    // Both tests must pass. A missing "button_text" gives white, and so does one that is not a
    // well-formed hex colour.
    return found != colors.end() && isWellFormedHexColor(found->second) ? colorFromHex(found->second) : fallback;
  };
  // Black in the light scheme and 706863 in the dark one, the same pair the view uses for the
  // prompt without a skin.
  const ViewColor prompt(Color{0, 0, 0, 1}, colorFromHex("706863").light(), "feedbackPrompt");
  const ViewColor boxText(colorFromHex("959398").light(), colorFromHex("706863").light(), "feedbackBoxText");
  changeButtonColor = pick("feedback_link", colorFromHex("21C859"));
  notNowButtonColor = pick("button_text", ViewColor::white());
  sentButtonColor = pick("button_text", ViewColor::white());
  feedbackLabelColor = pick("feedback_text", colorFromHex("21130d"));
  textLabelColor = pick("text_subline", prompt);
  dialogTextColor = pick("feedback_text", colorFromHex("21130d"));
  dialogTextBackgroundColor = pick("feedback_input", ViewColor::systemBackground());
  dialogTextBorderColor = pick("feedback_border", boxText);
}

void FeedbackViewModel::applySkinImages() {
  if (!skinManager->skinNameIsEnable()) return;
  const auto& skin = *skinManager.get();
  rightImageCenter = skinPicture(skin, "button1BoxCenter");
  rightImageLeftSide = skinPicture(skin, "button1BoxLeft");
  rightImageRightSide = skinPicture(skin, "button1BoxRight");
  leftImageCenter = skinPicture(skin, "button2BoxCenter");
  leftImageRightSide = skinPicture(skin, "button2BoxRight");
  leftImageLeftSide = skinPicture(skin, "button2BoxLeft");
  // Unlike the button pictures this field is not optional, so a skin without "bg" falls back to an
  // empty image.
  backgroundImage = skinPicture(skin, "bg").value_or(platform::Image{});
}

void FeedbackViewModel::skipFeedback() {
  analytics->trackEvent("rate-window-skip");
  storageData->saveBool(true, "BUTTON_CLICKED_NOT_NOW");
  // The current dialog is dismissed before the next is shown; in the reverse order the dismissal
  // could hit the new one.
  router->dismiss();
  router->showMainRateView(quantityStars);
}

void FeedbackViewModel::sendFeedback() {
  analytics->trackEvent("rate-window-send-" + std::to_string(quantityStars));
  // With 4 stars and some text, two events go out: "rate-window-send-4" and "rate-window-send"
  // carrying the text. Empty text sends just the first.
  if (!dialogText().empty()) analytics->trackEvent("rate-window-send", Value{{"feedback", dialogText()}});
  storageData->saveDouble(platform::clock()->secondsSince1970(), "CURRENT_TIME");
  storageData->saveBool(true, "BUTTON_CLICKED_SENT");
  storageData->saveBool(true, "NOT_RATED");
  router->dismiss();
  router->showFinishView();
}

// Returns to the rate window like skipFeedback(), but records no event and leaves the "not now"
// flag alone.
void FeedbackViewModel::changeRating() {
  router->dismiss();
  router->showMainRateView(quantityStars);
}

// The dialog colours are filled in by applySkinColors(), so without a skin these getters supply
// system colours.
ViewColor FeedbackViewModel::textColor() { return dialogTextColor().value_or(ViewColor::primary()); }
ViewColor FeedbackViewModel::textBackgroundColor() {
  return dialogTextBackgroundColor().value_or(ViewColor::systemBackground());
}
ViewColor FeedbackViewModel::textBorderColor() { return dialogTextBorderColor().value_or(ViewColor::primary()); }
void FeedbackViewModel::setLabelHidden(bool hidden) { hiddenLabelTextView.send(hidden); }
void FeedbackViewModel::textDidChange(const std::string& text) { dialogText = text; }

}  // namespace zorvan
