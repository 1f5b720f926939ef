/*
 * Declares a view that is also its own widget description: body wraps a copy of it, makeObject
 * builds the platform indicator, and updateObject sets it spinning or still.
 */
#pragma once

#include "platform/observation/Binding.h"
#include "platform/ui/View.h"
#include "platform/ui/WidgetRepresentable.h"
#include "platform/ui/widgets/ActivityIndicatorView.h"

namespace zorvan {

// The platform's spinning indicator, running while the binding is true.
class ActivityIndicator final : public platform::ui::View,
                                public platform::ui::Representable<platform::ActivityIndicatorView> {
 public:
  ActivityIndicator(platform::Binding<bool> isAnimating, platform::ActivityIndicatorStyle style,
                    platform::ViewColor color)
      : isAnimating(std::move(isAnimating)), style(style), color(std::move(color)) {}
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  platform::Binding<bool> isAnimating;
  // Style and colour are used in makeObject alone, so changing them later does not reach an
  // indicator that already exists.
  platform::ActivityIndicatorStyle style;
  platform::ViewColor color;

 protected:
  std::shared_ptr<platform::ActivityIndicatorView> makeObject(const Context& context) const override;
  void updateObject(platform::ActivityIndicatorView& view, const Context& context) const override;
};

}  // namespace zorvan
