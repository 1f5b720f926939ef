#include "screens/rating/FinishView.h"

namespace zorvan {

using namespace platform::ui;

FinishView::FinishView(std::shared_ptr<FinishViewModel> model) : model(std::move(model)), isShowView(false) {}

Node FinishView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
