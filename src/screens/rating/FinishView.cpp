/*
 * Draws the thank-you card from FinishViewModel and passes the OK tap back to it. The first pass
 * draws an empty card; its appearance runs the model's onAppear, which fills in the texts and
 * pictures and then sends isShowView, and that turns the content on.
 */
#include "screens/rating/FinishView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "presentation/color/ColorFromHex.h"
#include "screens/rating/SkinnedButton.h"

#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

FinishView::FinishView(std::shared_ptr<FinishViewModel> model) : model(std::move(model)) {}

Node FinishView::body(const Environment& environment) const {
  auto m = model;
  const bool skin = m->skinEnable();
  const bool dark = environment.isDark();
  std::vector<Node> layers;
  if (isShowView()) {
    // The skin test is needed beside the picture test: without a skin the model stores a blank
    // Image, which still counts as a value. The picture goes in first so that it lies behind the
    // text.
    if (skin && m->finishImage()) {
      FlexibleFrame pictureFrame;
      pictureFrame.minWidth = 0;
      pictureFrame.maxWidth = 300;
      pictureFrame.maxHeight = 200;
      layers.push_back(image(*m->finishImage())
                           .renderingMode(TemplateRenderingMode::original)
                           .resizable()
                           .scaledToFill()
                           .frame(pictureFrame));
    }
    auto first = text(m->thankLabel()).bold().font(Font::system(14));
    auto second = text(m->secondLabelText()).padding(Edge::top).font(Font::system(13));
    // Only the plain look sets text colours here; with a skin both lines keep the inherited
    // colour.
    if (!skin) {
      first = std::move(first).foregroundColor(dark ? ViewColor::white() : ViewColor::black());
      second = std::move(second).foregroundColor(colorFromHex(dark ? "706863" : "959398"));
    }
    // Both forms of the button call close. The skinned one is at most 10 + 80 + 10 = 100 points
    // wide.
    Node ok = skin ? button([m] { m->close(); },
                            skinnedButtonLabel({m->imageLeftSide(), m->imageCenter(), m->imageRightSide()}, 80,
                                               text(m->okButton()).bold().font(Font::system(14)),
                                               m->okButtonColor()))
                   : button([m] { m->close(); }, text(m->okButton()).font(Font::system(14)))
                         .buttonStyle(std::make_shared<MainButtonStyle>());
    layers.push_back(vstack({std::move(first), std::move(second),
                             std::move(ok).padding(Edge::top).padding(Edge::leading).padding(Edge::trailing)})
                         .padding());
  }
  // The card and its handlers are attached even while there are no layers, since onAppear is what
  // leads to the content being shown.
  return card(zstack(std::move(layers)), 300, 20, 200)
      .padding()
      .onReceive<bool>(m->isShowView, [flag = isShowView](const bool& value) { flag.set(value); })
      .onAppear([m] { m->onAppear(); });
}

}  // namespace zorvan
