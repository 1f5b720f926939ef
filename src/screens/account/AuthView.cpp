#include "screens/account/AuthView.h"

namespace zorvan {

using namespace platform::ui;

AuthView::AuthView(std::shared_ptr<AuthViewModel> model) : model(std::move(model)) {}

Node AuthView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
