#include "screens/rating/FeedbackViewModel.h"

namespace zorvan {

FeedbackViewModel::FeedbackViewModel() { resolveBundle(); }

}  // namespace zorvan
