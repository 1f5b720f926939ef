#include "screens/rating/MainRateView.h"

namespace zorvan {

using namespace platform::ui;

MainRateView::MainRateView(std::shared_ptr<MainRateViewModel> model, std::int64_t quantityStars)
    : model(std::move(model)), quantityStars(quantityStars) {}

Node MainRateView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
