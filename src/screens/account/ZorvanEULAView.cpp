#include "screens/account/ZorvanEULAView.h"

namespace zorvan {

using namespace platform::ui;

ZorvanEULAView::ZorvanEULAView(std::string darkColor, std::string lightColor,
                               std::shared_ptr<ZorvanEULAViewModel> model)
    : darkColor(std::move(darkColor)), lightColor(std::move(lightColor)), model(std::move(model)) {}

Node ZorvanEULAView::body(const Environment&) const {
  return vstack(
      {text(model->title()), text(model->description()), text(model->readButton()), text(model->acceptButton())});
}

}  // namespace zorvan
