/*
 * Stacks a header, a separator and centred text above two equally styled buttons, reading the
 * texts from the model and sending taps back to it.
 */
#include "screens/dialogs/TrackingTransparencyView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

TrackingTransparencyView::TrackingTransparencyView(std::shared_ptr<TrackingTransparencyModel> model)
    : model(std::move(model)) {}

Node TrackingTransparencyView::body(const Environment& environment) const {
  auto m = model;
  // The order is the reverse of the numbering: btn2Label with close() comes first, then btn1Label
  // with accept(). Swapping a label without its callback would make a button do the opposite of
  // what it says.
  auto row = hstack({button([m] { m->close(); }, text(m->btn2Label()).font(Font::system(12)))
                         .buttonStyle(std::make_shared<ProfileOneButtonStyle>())
                         .padding(Edge::trailing, 1),
                     button([m] { m->accept(); }, text(m->btn1Label()).font(Font::system(12)))
                         .buttonStyle(std::make_shared<ProfileOneButtonStyle>())
                         .padding(Edge::leading, 1)});
  // An empty line limit lets a long translation wrap instead of being cut off.
  auto content = vstack({text(m->textLabel())
                             .font(Font::system(12))
                             .foregroundColor(cardGrey(environment))
                             .multilineTextAlignment(TextAlignment::center)
                             .padding(Edge::trailing)
                             .padding(Edge::leading)
                             .lineLimit(std::nullopt),
                         std::move(row)})
                     .padding(Edge::trailing)
                     .padding(Edge::leading)
                     .padding(Edge::bottom);
  // The outer padding of 20 is applied to the finished card, outside its 370 width.
  return card(vstack({cardHeader(m->headerLabel(), environment).lineLimit(std::nullopt), cardSeparator(environment),
                      std::move(content)}),
              370)
      .padding(20);
}

}  // namespace zorvan
