/*
 * Draws the dialog a guest meets before logging out: a header with the SDK version beside the
 * title, the warning, a link button between two separators, and a bottom row with logout and
 * cancel. Each button calls the matching method of the model, and the model's logoutButtonHidden
 * decides whether the logout button is built at all.
 */
#include "screens/dialogs/AttentionView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "screens/common/Card.h"
#include "screens/common/VersionLabel.h"

namespace zorvan {

using namespace platform::ui;

AttentionView::AttentionView(std::shared_ptr<AttentionViewModel> model) : model(std::move(model)) {}

Node AttentionView::body(const Environment& environment) const {
  auto m = model;
  // The light-mode grey differs from the one the other dialogs get by default, hence the explicit
  // colours.
  const auto grey = cardGrey(environment, "706863", "9A93AC");
  FlexibleFrame titleFrame;
  titleFrame.maxWidth = 100;
  // Stacking the two layers keeps the title centred whatever the width of the version text, which
  // the spacer pushes to the leading edge. The title's limit of 100 in a card of at most 300
  // leaves about 100 on either side.
  auto header = zstack({text(m->warningLabel())
                            .bold()
                            .font(Font::system(14))
                            .padding(Edge::top)
                            .frame(titleFrame)
                            .foregroundColor(environment.isDark() ? ViewColor::white() : ViewColor::black()),
                        hstack({versionLabel(grey), spacer()})});
  // Capturing grey by reference works because the helper is used just within this call; the
  // actions that outlive it hold m by value.
  auto rowButton = [&grey](const std::string& label, std::function<void()> action) {
    return button(std::move(action), text(label).font(Font::system(14)).foregroundColor(grey));
  };
  std::vector<Node> row;
  if (!m->logoutButtonHidden()) {
    row.push_back(rowButton(m->logoutButtonLabel(), [m] { m->signOut(); }).padding(Edge::bottom).padding(Edge::leading));
  }
  // Added in both cases, so cancel stays at the trailing edge even when it is the sole button in
  // the row.
  row.push_back(spacer());
  row.push_back(rowButton(m->cancelButtonLabel(), [m] { m->cancel(); }).padding(Edge::bottom).padding(Edge::trailing));
  auto body = vstack({text(m->warningText())
                          .font(Font::system(12))
                          .foregroundColor(grey)
                          .padding(Edge::trailing)
                          .padding(Edge::leading)
                          .padding(Edge::top, 3)
                          .lineLimit(std::nullopt),
                      cardSeparator(environment),
                      button([m] { m->link(); }, text(m->authButtonLabel()))
                          .buttonStyle(std::make_shared<ProfileButtonStyle>())
                          .padding(Edge::leading)
                          .padding(Edge::trailing),
                      cardSeparator(environment), hstack(std::move(row))},
                     HorizontalAlignment::center, 14);
  FlexibleFrame frame;
  frame.minWidth = 0;
  frame.maxWidth = 300;
  // This card is framed before it is clipped, unlike the others.
  return vstack({std::move(header), std::move(body)})
      .background(ViewColor::systemBackground())
      .frame(frame)
      .clipShape(Shape::roundedRectangle(15, CornerStyle::continuous))
      .shadow(ViewColor::white(0, 0.33), 20, 0, 0)
      .padding();
}

}  // namespace zorvan
