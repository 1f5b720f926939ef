/*
 * Makes its own model, looks up both texts in it and draws them as a card with one closing button.
 * Callers therefore pass string keys, not finished texts.
 */
#include "screens/dialogs/ErrorView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

ErrorView::ErrorView(const std::string& header, const std::string& text) : model(std::make_shared<ErrorViewModel>()) {
  // The lookup goes through the model, whose constructor has already run resolveBundle().
  model->textLabel = model->string(text);
  model->headerLabel = model->string(header);
}

Node ErrorView::body(const Environment& environment) const {
  // The button's action holds this copy, so the model outlives the view if the button does.
  auto m = model;
  auto row = hstack({button([m] { m->close(); }, text(m->btnLabel()).font(Font::system(12)))
                         .buttonStyle(std::make_shared<ProfileOneButtonStyle>())
                         .padding(Edge::trailing)
                         .padding(Edge::leading, 1)})
                 .padding(Edge::trailing)
                 .padding(Edge::leading)
                 .padding(Edge::bottom);
  // Repeated paddings add up, so the message is inset by two standard paddings on each side.
  // Unlike the alert, the card adds no margin around itself.
  return card(vstack({cardHeader(m->headerLabel(), environment), cardSeparator(environment),
                      text(m->textLabel())
                          .font(Font::system(12))
                          .foregroundColor(cardGrey(environment))
                          .padding(Edge::trailing)
                          .padding(Edge::trailing)
                          .padding(Edge::leading)
                          .padding(Edge::leading)
                          .lineLimit(std::nullopt),
                      std::move(row)}),
              370);
}

}  // namespace zorvan
