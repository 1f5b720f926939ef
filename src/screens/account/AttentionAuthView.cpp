#include "screens/account/AttentionAuthView.h"

namespace zorvan {

using namespace platform::ui;

AttentionAuthView::AttentionAuthView(std::shared_ptr<AttentionAuthViewModel> model) : model(std::move(model)) {}

Node AttentionAuthView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
