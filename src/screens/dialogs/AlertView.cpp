/*
 * Draws the alert as a card with a header, a separator, the message and two buttons side by side.
 * The red button calls the model's confirm() and the green one its cancel(); what confirming does
 * is decided by the action stored in the model.
 */
#include "screens/dialogs/AlertView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

// The model must not be null, since body() reads its texts without a check.
AlertView::AlertView(std::shared_ptr<AlertViewModel> model) : model(std::move(model)) {}

Node AlertView::body(const Environment& environment) const {
  // Captured by value in both actions, which keeps the model alive for as long as the buttons
  // exist.
  auto m = model;
  auto confirm = button([m] { m->confirm(); }, text(m->btn1Label()).font(Font::system(12)))
                     .buttonStyle(std::make_shared<RedAlertButtonStyle>())
                     .padding(Edge::trailing, 1);
  auto cancel = button([m] { m->cancel(); }, text(m->btn2Label()).font(Font::system(12)))
                    .buttonStyle(std::make_shared<GreenAlertButtonStyle>())
                    .padding(Edge::leading, 1);
  auto content = vstack({text(m->textLabel())
                             .font(Font::system(12))
                             .foregroundColor(cardGrey(environment))
                             .multilineTextAlignment(TextAlignment::center)
                             .padding(Edge::trailing)
                             .padding(Edge::leading)
                             .lineLimit(std::nullopt),
                         hstack({std::move(confirm), std::move(cancel)})})
                     .padding(Edge::trailing)
                     .padding(Edge::leading)
                     .padding(Edge::bottom);
  // The 20 points lie outside the card's surface, so a card at its full 370 takes up 410 across.
  return card(vstack({cardHeader(m->headerLabel(), environment), cardSeparator(environment), std::move(content)}),
              370)
      .padding(20);
}

}  // namespace zorvan
