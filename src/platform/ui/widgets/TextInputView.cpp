/*
 * Applies each of the player's edits to the text before reporting it, so the delegate already
 * reads the new text.
 */
#include "platform/ui/widgets/TextInputView.h"

namespace zorvan::platform {

void TextInputView::typeText(const std::string& characters) {
  text_ += characters;
  changed();
}

void TextInputView::deleteBackward() {
  if (text_.empty()) return;  // nothing to delete: no edit, no report
  // Steps back over UTF-8 continuation bytes to the lead byte: for C3 A9 both bytes go.
  std::size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
  text_.erase(end);
  changed();
}

void TextInputView::replaceText(std::string text) {
  text_ = std::move(text);
  changed();
}

void TextInputView::changed() {
  // A delegate that is unset or already destroyed is skipped.
  if (auto d = delegate_.lock()) d->textViewDidChange(*this);
}

}  // namespace zorvan::platform
