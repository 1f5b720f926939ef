/*
 * Wraps the message in padding and a translucent white background, then clips the whole to rounded
 * corners.
 */
#include "presentation/overlays/ToastView.h"

namespace zorvan {

using namespace platform::ui;

Node ToastView::body(const Environment&) const {
  // The call is qualified because the member text hides the function.
  return hstack({platform::ui::text(text)
                     .foregroundColor(ViewColor::black())
                     .font(Font::system(15))
                     .padding(Edges::vertical(), 10)
                     .padding(Edges::horizontal(), 15)
                     .background(ViewColor::white(1.0, 0.85))},
                VerticalAlignment::center)
      .clipShape(Shape::roundedRectangle(15, 15, CornerStyle::continuous));
}

}  // namespace zorvan
