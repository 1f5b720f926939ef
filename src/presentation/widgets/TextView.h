#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "platform/ui/WidgetRepresentable.h"
#include "platform/ui/widgets/TextInputView.h"

namespace zorvan {

// What the text input needs of its model: its colours on a skinned screen, and a report after
// every edit of the text and of whether the input holds any.
class TextViewProtocol {
 public:
  virtual ~TextViewProtocol() = default;
  virtual platform::ViewColor textColor() = 0;
  virtual platform::ViewColor textBackgroundColor() = 0;
  virtual platform::ViewColor textBorderColor() = 0;
  virtual void setLabelHidden(bool hidden) = 0;
  // The whole text after an edit.
  virtual void textDidChange(const std::string& text) = 0;
};

class TextView;

// Hears the input's edits and reports them to the model.
class CoordinatorTextView final : public platform::TextInputDelegate {
 public:
  explicit CoordinatorTextView(std::shared_ptr<const TextView> parent) : parent(std::move(parent)) {}
  void textViewDidChange(platform::TextInputView& view) override;

  std::shared_ptr<const TextView> parent;
};

// A multi-line input with rounded corners and an outline, coloured by the model on a skinned
// screen (custom mode), else grey on black (dark) or on white (light). Its colours are fixed when
// it is made.
class TextView final : public platform::ui::View,
                       public platform::ui::Representable<platform::TextInputView, CoordinatorTextView> {
 public:
  TextView(std::shared_ptr<TextViewProtocol> model, bool isDarkMode, bool isCustomMode)
      : model(std::move(model)), isDarkMode(isDarkMode), isCustomMode(isCustomMode) {}
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<TextViewProtocol> model;
  bool isDarkMode;
  bool isCustomMode;

 protected:
  std::shared_ptr<CoordinatorTextView> makeCoordinator() const override;
  std::shared_ptr<platform::TextInputView> makeObject(const Context& context) const override;
  void updateObject(platform::TextInputView&, const Context&) const override {}
};

}  // namespace zorvan
