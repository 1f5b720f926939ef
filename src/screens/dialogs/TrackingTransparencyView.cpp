#include "screens/dialogs/TrackingTransparencyView.h"

namespace zorvan {

using namespace platform::ui;

TrackingTransparencyView::TrackingTransparencyView(std::shared_ptr<TrackingTransparencyModel> model)
    : model(std::move(model)) {}

Node TrackingTransparencyView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
