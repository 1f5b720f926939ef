#include "screens/dialogs/HintView.h"

namespace zorvan {

using namespace platform::ui;

HintView::HintView(std::shared_ptr<HintViewModel> model) : model(std::move(model)) {}

Node HintView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
