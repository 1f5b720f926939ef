/*
 * Builds the sign-in card from the texts and flags its model publishes. AuthView hands one shared
 * model to the header, provider and bottom-row views and calls their body directly with the same
 * environment, so their nodes become part of its own tree. The views hold no state besides that
 * model: a button captures it and calls one of its actions, and the model decides what closes or
 * opens next.
 */
#include "screens/account/AuthView.h"

#include <zorvan/ZorvanVersion.h>

#include "platform/text/TemplateFormatter.h"
#include "presentation/buttons/ButtonStyles.h"
#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

namespace {

// A bundle image in its own colours, stretched to fit a square of `size` points.
Node signInIcon(platform::Image picture, double size) {
  return image(std::move(picture))
      .renderingMode(TemplateRenderingMode::original)
      .resizable()
      .scaledToFit()
      .frame(size, size);
}

// The grey 14-point label shared by the guest and cancel buttons, so the two texts of the bottom
// row match.
Node schemeText(const std::string& label, const Environment& environment) {
  return text(label).font(Font::system(14)).foregroundColor(cardGrey(environment));
}

}  // namespace

AuthView::AuthView(std::shared_ptr<AuthViewModel> model) : model(std::move(model)) {}

// Reads the published values anew on each call, so a card built after a change shows the current
// texts and providers.
Node AuthView::body(const Environment& environment) const {
  // Button actions capture this copy of the shared pointer, so they do not depend on the view
  // object still existing when tapped.
  auto m = model;
  // The line limit is lifted because the text varies in length: the linking explanation replaces
  // the ordinary one in the same place.
  auto explanation = text(m->textLabel())
                         .font(Font::system(12))
                         .padding(Edge::trailing)
                         .padding(Edge::leading)
                         .foregroundColor(cardGrey(environment))
                         .lineLimit(std::nullopt);
  // The label comes from the model and reads as signing in or as linking, but the action is the
  // same signIn call in both cases.
  auto ownAccount = button([m] { m->signIn(ZorvanSNType::tarvo); },
                           hstack({text(m->signInLabel()).font(Font::system(14)).foregroundColor(ViewColor::white()),
                                   image(m->image("logo_tarvo@2x"))
                                       .renderingMode(TemplateRenderingMode::original)
                                       .padding(Edge::top)
                                       .padding(Edge::bottom)}))
                        .buttonStyle(std::make_shared<ProfileButtonStyle>())
                        .id("sign_in")
                        .padding(Edge::leading)
                        .padding(Edge::trailing);
  // Separators are placed by hand around the groups. The provider view always yields a node, so
  // this list has the same seven children whichever providers are enabled.
  auto inner =
      vstack({cardSeparator(environment), std::move(explanation), cardSeparator(environment), std::move(ownAccount),
              SnButtonView(m).body(environment), cardSeparator(environment), AuthButtonView(m).body(environment)},
             HorizontalAlignment::center, 12);
  return card(vstack({AuthHeaderView(m).body(environment), std::move(inner)}), 350);
}

// Layers the title and the version row instead of placing them side by side, so the width of the
// version text does not push the title.
Node AuthHeaderView::body(const Environment& environment) const {
  auto title = text(model->captionLabel())
                   .bold()
                   .font(Font::system(14))
                   .foregroundColor(environment.isDark() ? ViewColor::white() : ViewColor::black());
  auto version = text(platform::formatTemplate("SDK: %@", {std::string(kZorvanSdkVersion)}))
                     .font(Font::system(8))
                     .padding(Edge::leading)
                     .padding(Edge::top, 1)
                     .foregroundColor(cardGrey(environment));
  // The spacer takes the rest of the row and keeps the version at the leading edge.
  return zstack({std::move(title), hstack({std::move(version), spacer()})}).padding(Edge::top).padding(Edge::bottom, 3);
}

// Chooses between two layouts. With isAppleOneButton set it returns the wide button at once and
// the icon row is never built; otherwise each enabled provider gets an icon.
Node SnButtonView::body(const Environment& environment) const {
  auto m = model;
  const bool dark = environment.isDark();
  if (m->isAppleOneButton()) {
    // The text colour is the reverse of the card title's: black in the dark scheme and white in
    // the light one. Picture, text and button style all switch on the same flag and must be
    // changed together.
    auto label = hstack({image(m->image(dark ? "apple_white" : "apple_black"))
                             .renderingMode(TemplateRenderingMode::original)
                             .resizable()
                             .frame(20, 20)
                             .padding(Edge::top)
                             .padding(Edge::bottom),
                         text(m->appleSignInLabel())
                             .font(Font::system(14))
                             .foregroundColor(dark ? ViewColor::black() : ViewColor::white())});
    // Declared through the base type because the two branches create different style classes.
    std::shared_ptr<const ButtonStyle> style;
    if (dark) {
      style = std::make_shared<AppleButtonStyleDark>();
    } else {
      style = std::make_shared<AppleButtonStyleLight>();
    }
    return button([m] { m->signIn(ZorvanSNType::apple); }, std::move(label))
        .buttonStyle(std::move(style))
        .padding(Edge::leading)
        .padding(Edge::trailing);
  }
  // Each provider's button is named by the provider, for a host that taps it by name.
  auto icon = [&m](platform::Image picture, ZorvanSNType kind, const char* id) {
    return button([m, kind] { m->signIn(kind); }, signInIcon(std::move(picture), 50)).id(id);
  };
  // Each provider keeps its place while absent, so the others keep their identity.
  std::vector<Node> row;
  // Apple is the one provider whose icon depends on the scheme: the dark scheme takes another
  // picture and adds its own button style. The id stays "apple" in both cases, so a lookup by name
  // does not depend on the scheme.
  addIf(row, m->appleEnabled(), [&] {
    if (dark)
      return icon(m->image("apple_whitemdpi"), ZorvanSNType::apple, "apple")
          .buttonStyle(std::make_shared<AppleButtonStyleDark2>());
    return icon(m->image("apple"), ZorvanSNType::apple, "apple");
  });
  // The order of these calls is the order on screen, and each flag is independent of the others.
  // With no provider enabled the row shows no icon.
  addIf(row, m->yaEnabled(), [&] { return icon(m->image("yandex"), ZorvanSNType::yandex, "yandex"); });
  addIf(row, m->vkEnabled(), [&] { return icon(m->image("vk"), ZorvanSNType::vk, "vk"); });
  addIf(row, m->fbEnabled(), [&] { return icon(m->image("facebook"), ZorvanSNType::facebook, "facebook"); });
  addIf(row, m->okEnabled(), [&] { return icon(m->image("ok"), ZorvanSNType::ok, "ok"); });
  return hstack(std::move(row));
}

// Lays out the guest controls first and cancel last, with a spacer between them.
Node AuthButtonView::body(const Environment& environment) const {
  auto m = model;
  std::vector<Node> row;
  addIf(row, m->guestEnabled(), [&] {
    return button([m] { m->continueAsGuest(); }, hstack({schemeText(m->continueAsGuestButtonLabel(), environment)}))
        .id("continue_as_guest")
        .padding(Edge::leading)
        .padding(Edge::bottom);
  });
  // Tests the same flag as the guest button, so the hint never appears without it. The two are
  // separate entries, each with its own id.
  addIf(row, m->guestEnabled(),
        [&] { return button([m] { m->showHint(); }, signInIcon(m->image("ic_hint"), 13)).id("hint").padding(Edge::bottom); });
  // Added unconditionally, so cancel stays at the trailing edge even when the guest controls are
  // absent.
  row.push_back(spacer());
  row.push_back(button([m] { m->cancel(); }, schemeText(m->cancelButtonLabel(), environment))
                    .id("cancel")
                    .padding(Edge::bottom)
                    .padding(Edge::trailing));
  return hstack(std::move(row));
}

}  // namespace zorvan
