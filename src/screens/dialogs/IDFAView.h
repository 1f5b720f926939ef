/*
 * Holds its model through a shared pointer, which body() reads to build the card and hands on to
 * its callbacks.
 */
#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/dialogs/IDFAViewModel.h"

namespace zorvan {

// The second tracking-consent dialog.
class IDFAView final : public platform::ui::View {
 public:
  explicit IDFAView(std::shared_ptr<IDFAViewModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<IDFAViewModel> model;
};

}  // namespace zorvan
