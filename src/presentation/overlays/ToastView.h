#pragma once

#include <string>

#include "platform/ui/View.h"

namespace zorvan {

// A short message in a rounded, nearly opaque white bubble; the text is shown as it is.
class ToastView final : public platform::ui::View {
 public:
  explicit ToastView(std::string text) : text(std::move(text)) {}
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::string text;
};

}  // namespace zorvan
