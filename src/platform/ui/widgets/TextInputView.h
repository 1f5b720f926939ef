#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/ViewColor.h"

namespace zorvan::platform {

class TextInputView;

// Told after each edit the player makes.
class TextInputDelegate {
 public:
  virtual ~TextInputDelegate() = default;
  virtual void textViewDidChange(TextInputView& view) = 0;
};

// A multi-line text input. Edits made by the player (typeText, deleteBackward, replaceText) tell
// the delegate; setting the text from code does not. Main thread only.
class TextInputView {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }

  // The player's edits.
  void typeText(const std::string& characters);
  void deleteBackward();  // removes the last character (a whole UTF-8 sequence)
  void replaceText(std::string text);

  std::weak_ptr<TextInputDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TextInputDelegate> delegate) { delegate_ = std::move(delegate); }

  std::optional<ViewColor> textColor;
  std::optional<ViewColor> backgroundColor;
  std::optional<ViewColor> borderColor;  // the layer's border colour
  double cornerRadius = 0;
  double borderWidth = 0;
  bool clipsToBounds = false;
  bool scrollEnabled = true;

 private:
  void changed();

  std::string text_;
  std::weak_ptr<TextInputDelegate> delegate_;
};

}  // namespace zorvan::platform
