#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"
#include "screens/dialogs/ErrorViewModel.h"

namespace zorvan {

// The one-button error dialog, made from a header key and a text key, which it looks up itself.
class ErrorView final : public platform::ui::View {
 public:
  ErrorView(const std::string& header, const std::string& text);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<ErrorViewModel> model;
};

}  // namespace zorvan
