/*
 * Pairs the explanation's shared model with a body() that reads it afresh on every call, so
 * changed texts appear in the next node it builds.
 */
#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "screens/dialogs/TrackingTransparencyModel.h"

namespace zorvan {

// The tracking-consent explanation screen.
class TrackingTransparencyView final : public platform::ui::View {
 public:
  explicit TrackingTransparencyView(std::shared_ptr<TrackingTransparencyModel> model);
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<TrackingTransparencyModel> model;
};

}  // namespace zorvan
