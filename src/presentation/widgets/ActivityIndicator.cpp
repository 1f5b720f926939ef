/*
 * Hands the platform a copy of the view as a widget; the indicator gets its style and colour when
 * it is made, and each update starts or stops it.
 */
#include "presentation/widgets/ActivityIndicator.h"

namespace zorvan {

platform::ui::Node ActivityIndicator::body(const platform::ui::Environment&) const {
  return platform::ui::widget(std::make_shared<ActivityIndicator>(*this));
}

std::shared_ptr<platform::ActivityIndicatorView> ActivityIndicator::makeObject(const Context&) const {
  auto view = std::make_shared<platform::ActivityIndicatorView>(style);
  view->setColor(color);
  return view;
}

void ActivityIndicator::updateObject(platform::ActivityIndicatorView& view, const Context&) const {
  if (isAnimating.get()) {
    view.startAnimating();
  } else {
    view.stopAnimating();
  }
}

}  // namespace zorvan
