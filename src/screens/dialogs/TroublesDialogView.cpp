/*
 * Sizes the troubles card to the space it gets. Each layout pass takes a fresh model from the
 * factory, sets its width, then hands it to the card.
 */
#include "screens/dialogs/TroublesDialogView.h"

#include <string>

#include "screens/dialogs/TroublesDialogCard.h"

namespace zorvan {

using namespace platform::ui;

// Returns a reference to the one shared factory, so assigning to it changes what later layouts
// create.
std::function<std::shared_ptr<TroublesDialogViewModel>()>& TroublesDialogView::modelFactory() {
  static std::function<std::shared_ptr<TroublesDialogViewModel>()> factory = [] {
    return std::make_shared<TroublesDialogViewModel>();
  };
  return factory;
}

Node TroublesDialogView::body(const Environment&) const {
  return geometryReader([](const GeometryProxy& proxy) {
    // A square space counts as portrait. A 667 by 375 space is landscape: width 450, inside a
    // scroll view.
    const bool landscape = proxy.size.height < proxy.size.width;
    auto model = modelFactory()();
    model->maxWidth = landscape ? 450 : 350;
    FlexibleFrame centred;
    centred.maxWidth = kInfinity;
    centred.maxHeight = kInfinity;
    // A new identity per space, so the card is made again with its new model.
    auto card = subview<DialogView>(model, landscape)
                    .id(std::to_string(proxy.size.width) + "x" + std::to_string(proxy.size.height))
                    .frame(centred);
    if (landscape && proxy.size.height <= 375) return scrollView(std::move(card), Axis::vertical, false);
    return card;
  });
}

}  // namespace zorvan
