#include "screens/dialogs/LogCollectorView.h"

namespace zorvan {

using namespace platform::ui;

LogCollectorView::LogCollectorView(std::shared_ptr<LogCollectorViewModel> model) : model(std::move(model)) {}

Node LogCollectorView::body(const Environment&) const {
  return vstack({text(model->headerLabel()), text(model->textLabel())});
}

}  // namespace zorvan
