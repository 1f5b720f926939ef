/*
 * Draws the deletion dialog as a card with a title row, an explanation and two buttons side by
 * side. It keeps no state: texts come from the model, and each tap calls the model, which closes
 * the card and opens what follows.
 */
#include "screens/account/DeletingAccountView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

DeletingAccountView::DeletingAccountView(std::shared_ptr<DeletingAccountViewModel> model) : model(std::move(model)) {}

Node DeletingAccountView::body(const Environment& environment) const {
  auto m = model;
  // The title stands between two spacers, which share the free width left beside the close button.
  auto header = hstack({spacer(), cardHeader(m->headerLabel(), environment), spacer(),
                        button([m] { m->close(); },
                               image(m->image("icon_close@2x")).renderingMode(TemplateRenderingMode::original))
                            .padding(Edge::trailing)
                            .padding(Edge::top)});
  // Gives both choices the same font and style, so neither looks like the recommended one. The
  // label is taken by value and moved into the text.
  auto choice = [](std::string label, std::function<void()> action) {
    return button(std::move(action), text(std::move(label)).font(Font::system(11.5)))
        .buttonStyle(std::make_shared<ProfileOneButtonStyle>());
  };
  // The inner paddings of 1 on each side keep a narrow gap between the buttons.
  auto buttons = hstack({choice(m->btn1Label(), [m] { m->chooseProgressDeletion(); }).padding(Edge::trailing, 1),
                         choice(m->btn2Label(), [m] { m->chooseAccountDeletion(); }).padding(Edge::leading, 1)});
  // Lifting the line limit lets a long translation wrap instead of being cut.
  auto content = vstack({text(m->textLabel())
                             .font(Font::system(12))
                             .foregroundColor(cardGrey(environment))
                             .multilineTextAlignment(TextAlignment::center)
                             .padding(Edge::trailing)
                             .padding(Edge::leading)
                             .lineLimit(std::nullopt),
                         std::move(buttons)})
                     .padding(Edge::trailing)
                     .padding(Edge::leading)
                     .padding(Edge::bottom);
  // The width of 370 goes to the card itself; the padding of 20 is applied outside it.
  return card(vstack({std::move(header), cardSeparator(environment), std::move(content)}), 370).padding(20);
}

}  // namespace zorvan
