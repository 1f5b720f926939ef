#include "screens/account/AuthTarvoView.h"

namespace zorvan {

using namespace platform::ui;

AuthTarvoView::AuthTarvoView(std::shared_ptr<AuthTarvoViewModel> model, bool isProgressBar)
    : model(std::move(model)), isProgressBar(isProgressBar) {}

Node AuthTarvoView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
