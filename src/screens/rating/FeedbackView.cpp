#include "screens/rating/FeedbackView.h"

namespace zorvan {

using namespace platform::ui;

FeedbackView::FeedbackView(std::int64_t quantityStars, std::shared_ptr<FeedbackViewModel> model)
    : quantityStars(quantityStars), model(std::move(model)) {}

Node FeedbackView::body(const Environment&) const { return vstack({}); }

}  // namespace zorvan
