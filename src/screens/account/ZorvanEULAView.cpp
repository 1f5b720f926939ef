/*
 * Draws the agreement card from its model: a title, a separator, the explanatory text and a row
 * with the view and accept buttons. The taps go straight to the model's read() and accept(), so
 * the view itself holds no state beyond the model and the two text colours.
 */
#include "screens/account/ZorvanEULAView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "presentation/color/ColorFromHex.h"
#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

// The model must not be null, since body() reads its texts without a check.
ZorvanEULAView::ZorvanEULAView(std::string darkColor, std::string lightColor,
                               std::shared_ptr<ZorvanEULAViewModel> model)
    : darkColor(std::move(darkColor)), lightColor(std::move(lightColor)), model(std::move(model)) {}

Node ZorvanEULAView::body(const Environment& environment) const {
  // The button actions capture this shared_ptr by value, so the model lives as long as a button
  // can still call it.
  auto m = model;
  const bool dark = environment.isDark();
  // Each choice is named by its label's key, for a host that taps it by name.
  auto choice = [](std::string label, std::string id, std::function<void()> action) {
    return button(std::move(action), text(std::move(label)).font(Font::system(14)))
        .buttonStyle(std::make_shared<DefaultButtonStyle>("7676F8"))
        .id(std::move(id));
  };
  // The inner sides of the two buttons get 1 point each and the outer sides the standard padding,
  // which the row's own padding then widens.
  auto buttons = hstack({choice(m->readButton(), "eula_button_view", [m] { m->read(); })
                             .padding(Edge::trailing, 1)
                             .padding(Edge::leading),
                         choice(m->acceptButton(), "eula_button_accept", [m] { m->accept(); })
                             .padding(Edge::trailing)
                             .padding(Edge::leading, 1)})
                     .padding(Edge::bottom)
                     .padding(Edge::trailing)
                     .padding(Edge::leading);
  // The title is held to two lines, while the description has no line limit and can grow with its
  // text.
  auto content = vstack({cardHeader(m->title(), environment)
                             .fixedSize(false, true)
                             .lineLimit(2)
                             .multilineTextAlignment(TextAlignment::center),
                         cardSeparator(environment),
                         text(m->description())
                             .font(Font::system(12))
                             .foregroundColor(colorFromHex(dark ? darkColor : lightColor))
                             .padding(Edge::trailing)
                             .padding(Edge::leading)
                             .lineLimit(std::nullopt),
                         std::move(buttons)});
  return card(std::move(content), 300);
}

}  // namespace zorvan
