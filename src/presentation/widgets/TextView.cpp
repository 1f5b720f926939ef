/*
 * Builds the text input and carries its edits to the model. The coordinator gets its own copy of
 * the view, but the copy shares the model pointer, so edits reach the same model. makeObject
 * installs that coordinator as the delegate.
 */
#include "presentation/widgets/TextView.h"

#include "platform/text/UnicodeText.h"
#include "presentation/color/ColorFromHex.h"

namespace zorvan {

void CoordinatorTextView::textViewDidChange(platform::TextInputView& view) {
  if (!parent || !parent->model) return;
  parent->model->textDidChange(view.text());
  // The label hides from the first character on and returns when the text is cleared: a count of 1
  // gives true, 0 gives false.
  parent->model->setLabelHidden(platform::characterCount(view.text()) >= 1);
}

platform::ui::Node TextView::body(const platform::ui::Environment&) const {
  return platform::ui::widget(std::make_shared<TextView>(*this));
}

std::shared_ptr<CoordinatorTextView> TextView::makeCoordinator() const {
  return std::make_shared<CoordinatorTextView>(std::make_shared<TextView>(*this));
}

std::shared_ptr<platform::TextInputView> TextView::makeObject(const Context& context) const {
  auto view = std::make_shared<platform::TextInputView>();
  view->setDelegate(context.coordinator);
  view->clipsToBounds = true;
  view->cornerRadius = 10;
  view->borderWidth = 1;
  view->scrollEnabled = false;
  // Custom mode without a model falls through to the dark or light colours.
  if (isCustomMode && model) {
    view->textColor = model->textColor();
    view->backgroundColor = model->textBackgroundColor();
    view->borderColor = model->textBorderColor();
  } else if (isDarkMode) {
    view->textColor = colorFromHex("706863");
    view->backgroundColor = platform::ViewColor::black();
    view->borderColor = colorFromHex("706863");
  } else {
    view->textColor = colorFromHex("959398");
    view->backgroundColor = platform::ViewColor::white();
    view->borderColor = colorFromHex("959398");
  }
  return view;
}

}  // namespace zorvan
