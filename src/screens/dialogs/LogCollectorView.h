/*
 * Keeps a shared model whose current texts body() reads when it builds the card; the view stores
 * no state of its own.
 */
#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/dialogs/LogCollectorViewModel.h"

namespace zorvan {

// The log-sharing confirmation.
class LogCollectorView final : public platform::ui::View {
 public:
  explicit LogCollectorView(std::shared_ptr<LogCollectorViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<LogCollectorViewModel> model;
};

}  // namespace zorvan
