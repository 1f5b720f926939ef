#include "screens/account/DeletingAccountView.h"

namespace zorvan {

using namespace platform::ui;

DeletingAccountView::DeletingAccountView(std::shared_ptr<DeletingAccountViewModel> model) : model(std::move(model)) {}

Node DeletingAccountView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
