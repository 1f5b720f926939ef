#include "screens/dialogs/IDFAView.h"

namespace zorvan {

using namespace platform::ui;

IDFAView::IDFAView(std::shared_ptr<IDFAViewModel> model) : model(std::move(model)) {}

Node IDFAView::body(const Environment&) const { return vstack({text(model->headerLabel()), text(model->textLabel())}); }

}  // namespace zorvan
