#include "screens/dialogs/ErrorView.h"

namespace zorvan {

using namespace platform::ui;

ErrorView::ErrorView(const std::string& header, const std::string& text) : model(std::make_shared<ErrorViewModel>()) {
  model->headerLabel = model->string(header);
  model->textLabel = model->string(text);
}

Node ErrorView::body(const Environment&) const {
  return vstack({platform::ui::text(model->headerLabel()), platform::ui::text(model->textLabel())});
}

}  // namespace zorvan
