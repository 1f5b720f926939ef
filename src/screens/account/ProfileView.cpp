/*
 * Measures the space the profile is given, picks the card's orientation from it and lets the card
 * fill that space, adding scrolling when a landscape space is low.
 */
#include "screens/account/ProfileView.h"

#include <limits>

#include "screens/account/Profile.h"

namespace zorvan {

using namespace platform::ui;

namespace {
// Below this height a landscape card scrolls.
constexpr double kScrollingLandscapeHeight = 375;
}  // namespace

ProfileView::ProfileView(std::shared_ptr<ZorvanProfileDelegate> delegate) : delegate(std::move(delegate)) {}

Node ProfileView::body(const Environment&) const {
  return geometryReader([delegate = delegate](const GeometryProxy& proxy) {
    FlexibleFrame fill;
    fill.maxWidth = std::numeric_limits<double>::infinity();
    fill.maxHeight = std::numeric_limits<double>::infinity();
    // A square space counts as portrait, because the height must be strictly smaller.
    const bool landscape = proxy.size.height < proxy.size.width;
    auto card = subview<Profile>(delegate, landscape).id(landscape ? "landscape" : "portrait").frame(fill);
    // The limit itself scrolls: a landscape height of 375 does, 376 does not.
    if (landscape && proxy.size.height <= kScrollingLandscapeHeight) {
      return scrollView(std::move(card), Axis::vertical, false);
    }
    return card;
  });
}

}  // namespace zorvan
