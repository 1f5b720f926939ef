#include "screens/dialogs/AlertView.h"

namespace zorvan {

using namespace platform::ui;

AlertView::AlertView(std::shared_ptr<AlertViewModel> model) : model(std::move(model)) {}

Node AlertView::body(const Environment&) const {
  return vstack({text(model->headerLabel()), text(model->textLabel())});
}

}  // namespace zorvan
