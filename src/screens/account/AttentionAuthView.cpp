/*
 * Lays out the attention card as a column of header, message, separator and one button, with the
 * texts read from the model each time body runs.
 */
#include "screens/account/AttentionAuthView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

AttentionAuthView::AttentionAuthView(std::shared_ptr<AttentionAuthViewModel> model) : model(std::move(model)) {}

Node AttentionAuthView::body(const Environment& environment) const {
  // The button's action captures this shared pointer and not the view, so the model lives as long
  // as the action does, even if the view is gone by the time of the tap.
  auto m = model;
  // The message has no line limit, so a long explanation can wrap instead of being cut.
  return card(vstack({cardHeader(m->header(), environment),
                      text(m->text())
                          .font(Font::system(12))
                          .foregroundColor(cardGrey(environment, "706863", "9A93AC"))
                          .padding(Edge::leading)
                          .padding(Edge::trailing)
                          .lineLimit(std::nullopt),
                      cardSeparator(environment),
                      button([m] { m->close(); }, text(m->label()).font(Font::system(14)))
                          .buttonStyle(std::make_shared<MainButtonStyle>())
                          .padding(Edge::top, 1)
                          .padding(Edge::leading)
                          .padding(Edge::trailing)
                          .padding(Edge::bottom)},
                     HorizontalAlignment::center, 10),
              300);
}

}  // namespace zorvan
