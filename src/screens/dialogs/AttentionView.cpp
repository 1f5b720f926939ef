#include "screens/dialogs/AttentionView.h"

namespace zorvan {

using namespace platform::ui;

AttentionView::AttentionView(std::shared_ptr<AttentionViewModel> model) : model(std::move(model)) {}

Node AttentionView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
