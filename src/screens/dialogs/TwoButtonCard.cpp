/*
 * Builds the card shared by the two-button dialogs, taking texts and buttons from the caller and
 * keeping no state. The buttons arrive by value, so their callbacks and styles can be moved into
 * the nodes.
 */
#include "screens/dialogs/TwoButtonCard.h"

#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

Node twoButtonCard(const Environment& environment, const std::string& header, const std::string& body,
                   CardButton left, CardButton right) {
  // The facing edges of the two buttons get 1 point each, which keeps them close together, while
  // their outer edges get the default padding.
  auto row = hstack({button(std::move(left.action), text(left.label).font(Font::system(12)))
                         .buttonStyle(std::move(left.style))
                         .padding(Edge::trailing, 1)
                         .padding(Edge::leading),
                     button(std::move(right.action), text(right.label).font(Font::system(12)))
                         .buttonStyle(std::move(right.style))
                         .padding(Edge::trailing)
                         .padding(Edge::leading, 1)})
                 .padding(Edge::trailing)
                 .padding(Edge::leading)
                 .padding(Edge::bottom);
  // Neither the header nor the text has a line limit, so long translations make the card taller
  // instead of being truncated.
  return card(vstack({cardHeader(header, environment).lineLimit(std::nullopt), cardSeparator(environment),
                      text(body)
                          .font(Font::system(12))
                          .foregroundColor(cardGrey(environment))
                          .multilineTextAlignment(TextAlignment::leading)
                          .padding(Edge::trailing)
                          .padding(Edge::trailing)
                          .padding(Edge::leading)
                          .padding(Edge::leading)
                          .lineLimit(std::nullopt),
                      std::move(row)}),
              370);
}

}  // namespace zorvan
