/*
 * Draws the troubles dialog from one shared model: DialogView builds the texts, identifier and
 * buttons, and places HeaderDialogView's output on top. Taps go back to the model, whose published
 * flags then decide whether the copied mark shows and whether log sending is disabled. Both views
 * derive their colours from the environment passed to body(), and the landscape flag is handed
 * down from the outer view to the header.
 */
#include "screens/dialogs/TroublesDialogCard.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "presentation/color/ColorFromHex.h"
#include "screens/common/Card.h"
#include "screens/common/VersionLabel.h"

namespace zorvan {

using namespace platform::ui;

Node HeaderDialogView::body(const Environment& environment) const {
  auto m = model;
  const bool dark = environment.isDark();
  auto title = text(m->headerLabel())
                   .bold()
                   .font(Font::system(20))
                   .padding(Edge::top)
                   .foregroundColor(dark ? ViewColor::white() : ViewColor::black());
  // The title is layered over the row with the version and the close icon. In portrait it is held
  // to 150 points and two lines, so a long title wraps in the middle instead of running across
  // them.
  if (!isLandscape) {
    FlexibleFrame frame;
    frame.minWidth = 0;
    frame.maxWidth = 150;
    title = std::move(title)
                .fixedSize(false, true)
                .lineLimit(2)
                .frame(frame)
                .multilineTextAlignment(TextAlignment::center);
  }
  auto version = versionLabel(colorFromHex(dark ? "706863" : "959398"), 9);
  auto close = button([m] { m->router->dismiss(); },
                      image(m->image("icon_close@2x")).renderingMode(TemplateRenderingMode::original))
                   .padding(Edge::trailing)
                   .padding(Edge::top);
  // The spacer pushes the version and the icon to opposite edges, while the title stays centred in
  // its own layer.
  return zstack({std::move(title), hstack({std::move(version), spacer(), std::move(close)})});
}

Node DialogView::body(const Environment& environment) const {
  auto m = model;
  const bool dark = environment.isDark();
  const auto strong = dark ? ViewColor::white() : ViewColor::black();
  // A frame from zero to infinity lets the identifier's two lines take the full width on offer, so
  // their shared background and tap area span the row.
  FlexibleFrame wide;
  wide.minWidth = 0;
  wide.maxWidth = kInfinity;

  // The explanatory text goes through the game's own texts in the dark scheme.
  auto explanation = (dark ? localizedText(m->textLabel()) : text(m->textLabel()))
                         .font(Font::system(12))
                         .foregroundColor(colorFromHex(dark ? "706863" : "8e8e8e"))
                         .padding(Edge::trailing)
                         .padding(Edge::leading);
  auto identifier =
      button([m] { m->copyDeviceId(); },
             vstack({hstack({text(m->deviceIdLabel()).font(Font::system(12)).bold().foregroundColor(strong).frame(wide)})
                         .padding(Edge::top),
                     hstack({text(m->deviceId()).font(Font::system(12)).foregroundColor(strong).frame(wide)})
                         .padding(Edge::bottom)}))
          .background(colorFromHex(dark ? "201A17" : "E4E1EA"));
  // Before a copy, an empty text with the same font size and bottom padding stands in for the row,
  // so the buttons below keep their place when the mark appears.
  Node copied = m->isCopied()
                    ? hstack({systemImage("checkmark").resizable().frame(5, 5).foregroundColor(ViewColor::green()),
                              text(m->copiedLabel())
                                  .font(Font::system(12))
                                  .foregroundColor(colorFromHex(dark ? "5b5551" : "a2a2a2"))})
                          .padding(Edge::bottom)
                    : text("").font(Font::system(12)).padding(Edge::bottom);
  // Despite its name, isEnabledSendLogs disables the button when true. It starts false and the
  // model sets it after a successful upload, so a failed upload leaves the button usable for
  // another try.
  auto buttons = vstack({button([m] { m->sendLogs(); }, text(m->buttonSendLogsLabel()))
                             .buttonStyle(std::make_shared<RoublesButtonStyle1>())
                             .padding(Edge::leading)
                             .padding(Edge::trailing)
                             .disabled(m->isEnabledSendLogs()),
                         button([m] { m->contactSupport(); }, text(m->buttonContactSupportLabel()))
                             .buttonStyle(std::make_shared<RoublesButtonStyle2>())
                             .padding(Edge::leading)
                             .padding(Edge::trailing)
                             .padding(Edge::bottom)});
  auto inner = vstack({cardSeparator(environment), std::move(explanation), std::move(identifier), std::move(copied),
                       std::move(buttons)},
                      HorizontalAlignment::center, 10);
  // The width comes from the model, so it has to be set before this view is built.
  return card(vstack({HeaderDialogView(m, isLandscape).body(environment), std::move(inner)}),
              static_cast<double>(m->maxWidth()), 15);
}

}  // namespace zorvan
