#include "screens/account/ProfileView.h"

namespace zorvan {

using namespace platform::ui;

ProfileView::ProfileView(std::shared_ptr<ZorvanProfileDelegate> delegate) : delegate(std::move(delegate)) {}

Node ProfileView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
