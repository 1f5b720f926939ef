/*
 * Draws three hint paragraphs on a card without header or buttons; a tap closes it through the
 * model.
 */
#include "screens/dialogs/HintView.h"

#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

HintView::HintView(std::shared_ptr<HintViewModel> model) : model(std::move(model)) {}

Node HintView::body(const Environment& environment) const {
  auto m = model;
  auto paragraph = [&environment](const std::string& s) {
    return text(s).font(Font::system(12)).foregroundColor(cardGrey(environment)).lineLimit(std::nullopt);
  };
  // The gesture is attached to the finished card, so its padding takes the tap as well as the
  // text.
  return card(vstack({paragraph(m->descrition1()), paragraph(m->descrition2()), paragraph(m->descrition3())},
                     HorizontalAlignment::leading, 20)
                  .padding(),
              350)
      .onTapGesture([m] { m->close(); });
}

}  // namespace zorvan
