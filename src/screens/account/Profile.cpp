/*
 * Builds the profile card: a header, the player's names and ids, and a column of actions. The view
 * creates its own model and asks it to update when the card appears. The model's streams are
 * copied into the view's state flags, and those flags decide which optional rows body includes.
 * Taps go straight to the model.
 */
#include "screens/account/Profile.h"

#include <vector>

#include "presentation/buttons/ButtonStyles.h"
#include "presentation/color/ColorFromHex.h"
#include "screens/common/Card.h"
#include "screens/common/VersionLabel.h"

namespace zorvan {

using namespace platform::ui;

// The orientation is fixed at construction. It sets the card's width here, 450 in landscape and
// 350 otherwise, and later the arrangement of the link buttons.
Profile::Profile(std::shared_ptr<ZorvanProfileDelegate> delegate, bool isLandscape)
    : model(std::make_shared<ProfileViewModel>(std::move(delegate))), isLandscape(isLandscape) {
  model->maxWidth = isLandscape ? 450 : 350;
}

// The title is a layer of its own, so the version at one side and the close button at the other do
// not push it.
Node Profile::header(const Environment& environment) const {
  auto m = model;
  return zstack({cardHeader(m->playerProfile(), environment),
                 hstack({versionLabel(cardGrey(environment), 9), spacer(),
                         button([m] { m->closeProfile(); },
                                image(m->image("icon_close@2x")).renderingMode(TemplateRenderingMode::original))
                             .padding(Edge::trailing)
                             .padding(Edge::top)})});
}

// Builds caption and value pairs. Two rows are always there; the portal id row depends on its
// flag.
Node Profile::labels(const Environment& environment) const {
  const bool dark = environment.isDark();
  const auto caption = colorFromHex(dark ? "8e8e8e" : "959398");
  const auto value = dark ? platform::ViewColor::white() : platform::ViewColor::black();
  // Styles every pair alike: a grey caption, then a bold value in the scheme's main text colour, 5
  // apart.
  auto row = [&](Node captionText, const std::string& valueText) {
    return hstack({std::move(captionText).font(Font::system(12)).foregroundColor(caption),
                   text(valueText).font(Font::system(12)).bold().foregroundColor(value)},
                  VerticalAlignment::center, 5);
  };
  auto m = model;
  // The two captions are the game's own keys: a game may translate them.
  std::vector<Node> rows = {row(text(m->welcomeLabel()), m->username()),
                            row(localizedText("Game ID:"), m->userGameId())};
  addIf(rows, isPortalId(), [&] { return row(localizedText("Tarvo ID:"), m->portalId()); });
  // The dark scheme uses the stack's default spacing, while the light one nests the rows in a
  // second stack with a spacing of 5.
  if (dark) return vstack(std::move(rows));
  return vstack({vstack(std::move(rows), HorizontalAlignment::center, 5)});
}

// Both buttons call linkAccount and differ only in the argument: true links this account, false
// enters another one.
Node Profile::linkButtons() const {
  auto m = model;
  auto link = button([m] { m->linkAccount(true); }, text(m->linkButtonLabel()));
  auto another = button([m] { m->linkAccount(false); }, text(m->enterToAnotherAccountLabel()));
  // The wider landscape card has room for the buttons side by side, with inner paddings of 1
  // between them; otherwise they are stacked at full padding.
  if (isLandscape) {
    return hstack({std::move(link)
                       .buttonStyle(std::make_shared<ProfileButtonStyle>())
                       .padding(Edge::leading)
                       .padding(Edge::trailing, 1),
                   std::move(another)
                       .padding(Edge::leading, 1)
                       .padding(Edge::trailing)
                       .buttonStyle(std::make_shared<ProfileOneButtonStyle>())});
  }
  return vstack({std::move(link)
                     .buttonStyle(std::make_shared<ProfileButtonStyle>())
                     .padding(Edge::leading)
                     .padding(Edge::trailing),
                 std::move(another)
                     .buttonStyle(std::make_shared<ProfileOneButtonStyle>())
                     .padding(Edge::leading)
                     .padding(Edge::trailing)});
}

Node Profile::body(const Environment& environment) const {
  auto m = model;
  const bool dark = environment.isDark();
  // Makes one plain action row. The scheme is captured by value and picks the style, so all the
  // rows built with it change together.
  auto action = [dark](const std::string& label, std::function<void()> run) {
    std::shared_ptr<const ButtonStyle> style;
    if (dark) {
      style = std::make_shared<DarkProfileTwoButtonStyle>();
    } else {
      style = std::make_shared<LightProfileTwoButtonStyle>();
    }
    return button(std::move(run), text(label)).buttonStyle(std::move(style));
  };
  // Kept as a callable so that it can also be handed to addIf, which needs a builder and not a
  // finished node.
  auto separator = [&environment] { return cardSeparator(environment); };

  std::vector<Node> items;
  items.push_back(separator());
  items.push_back(labels(environment));
  // An optional row and its separator test the same flag, so hiding the row never leaves two
  // separators in a row. Keep such pairs together when adding an item.
  addIf(items, isLabel(), separator);
  addIf(items, isLabel(), [&] {
    return text(m->sighinLabel())
        .padding(Edge::leading)
        .padding(Edge::trailing)
        .font(Font::system(12))
        .foregroundColor(cardGrey(environment));
  });
  items.push_back(separator());
  // The link buttons bring their own separator below; the one above them belongs to the fixed part
  // of the list.
  addIf(items, isSnButton(), [&] { return linkButtons(); });
  addIf(items, isSnButton(), separator);
  items.push_back(action(m->licenseButtonLabel(), [m] { m->readLicense(); }));
  items.push_back(separator());
  addIf(items, isShareLogsButton(), [&] { return action(m->shareLogsButtonLabel(), [m] { m->shareLogs(); }); });
  addIf(items, isShareLogsButton(), separator);
  addIf(items, isDeleteAccountButton(), [&] {
    return action(m->deleteAccountButtonLabel(), [m] { m->requestDeletion(); })
        .padding(Edge::leading)
        .padding(Edge::trailing);
  });
  addIf(items, isDeleteAccountButton(), separator);
  items.push_back(action(m->supportButtonLabel(), [m] { m->openSupport(); }));
  items.push_back(separator());
  // The last row has no separator after it, only a bottom padding of 20 to keep it off the card's
  // edge.
  items.push_back(action(m->logoutButtonLabel(), [m] { m->requestLogout(); }).padding(Edge::bottom, 20));

  // Makes a handler that stores a received value unchanged. A true from isLabelHidden, for
  // example, sets isLabel to true and so shows the label, whatever the stream's name suggests.
  auto copy = [](const platform::State<bool>& flag) { return [flag](const bool& value) { flag.set(value); }; };
  // The width is read from the model, where the constructor put it. The five subscriptions that
  // follow feed the flags used above, so a new optional row needs its flag, its stream and its
  // addIf.
  return card(vstack({header(environment), vstack(std::move(items), HorizontalAlignment::center, 10)}),
              static_cast<double>(m->maxWidth()))
      .onReceive<bool>(m->isShareLogsButtonHidden, copy(isShareLogsButton))
      .onReceive<bool>(m->isLabelHidden, copy(isLabel))
      .onReceive<bool>(m->isSnButtonHidden, copy(isSnButton))
      .onReceive<bool>(m->isPortalId, copy(isPortalId))
      .onReceive<bool>(m->isDeleteAccountButtonHidden, copy(isDeleteAccountButton))
      .onAppear([m] { m->update(); });
}

}  // namespace zorvan
