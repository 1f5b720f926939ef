/*
 * Wraps the items in a widget whose platform object is an activity view controller built from
 * those same items.
 */
#include "presentation/widgets/SharedSheet.h"

namespace zorvan {

platform::ui::Node SharedSheet::body(const platform::ui::Environment&) const {
  return platform::ui::widget(std::make_shared<SharedSheet>(items));
}

std::shared_ptr<platform::ActivityViewController> SharedSheet::makeObject(const Context&) const {
  return std::make_shared<platform::ActivityViewController>(items);
}

}  // namespace zorvan
