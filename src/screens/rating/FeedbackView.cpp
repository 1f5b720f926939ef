/*
 * Draws the feedback form over a background picture, in plain or skinned form. The card first
 * appears without rows; onAppear hands the star count to the model, which prepares its texts and
 * pictures and then sends isShowStars. onReceive copies that value into view state, and the next
 * body() builds the stars, the prompt, the text box and the buttons. The placeholder's visibility
 * travels the same way, from the model's hiddenLabelTextView into the state of the same name.
 */
#include "screens/rating/FeedbackView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "presentation/color/ColorFromHex.h"
#include "screens/rating/SkinnedButton.h"

#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

FeedbackView::FeedbackView(std::int64_t quantityStars, std::shared_ptr<FeedbackViewModel> model)
    : quantityStars(quantityStars), model(std::move(model)) {}

namespace {

// Without a colour the node is returned unchanged, so a skin colour not yet set is no error.
Node colored(Node node, const std::optional<platform::ViewColor>& color) {
  return color ? std::move(node).foregroundColor(*color) : std::move(node);
}

}  // namespace

Node FeedbackView::body(const Environment& environment) const {
  auto m = model;
  const bool skin = m->skinEnable();
  const bool dark = environment.isDark();
  std::vector<Node> rows;
  if (isShowStars()) {
    // Stars and the change link.
    std::vector<Node> stars;
    // The pointers avoid copying the optional pictures. A star without a picture becomes an empty
    // node, so the row is still built.
    for (const auto* picture : {&m->starImageOne(), &m->starImageTwo(), &m->starImageThree(), &m->starImageFour(),
                                &m->starImageFive()}) {
      FlexibleFrame frame;
      frame.maxWidth = 30;
      frame.maxHeight = 30;
      stars.push_back(*picture ? image(**picture)
                                     .renderingMode(TemplateRenderingMode::original)
                                     .resizable()
                                     .frame(frame)
                                     .scaledToFill()
                               : empty());
    }
    // Only the plain form sets a font size here; the skinned link keeps the default font.
    auto changeLabel = skin ? colored(text(m->changeButton()), m->changeButtonColor())
                            : text(m->changeButton()).foregroundColor(colorFromHex("21C859")).font(Font::system(14));
    stars.push_back(button([m] { m->changeRating(); }, std::move(changeLabel)));
    stars.push_back(spacer());
    rows.push_back(hstack(std::move(stars)).padding(Edge::top).padding(Edge::leading));

    // The prompt and the text box with its placeholder.
    auto prompt = text(m->textLabel()).padding(Edge::top).font(Font::system(14));
    rows.push_back(skin ? colored(std::move(prompt), m->textLabelColor())
                        : std::move(prompt).foregroundColor(dark ? colorFromHex("706863") : ViewColor::black()));
    std::vector<Node> box;
    // The dark flag is forced to false under a skin, where the model's colours apply instead of
    // the scheme's.
    box.push_back(widget(std::make_shared<TextView>(m, skin ? false : dark, skin))
                      .padding(Edge::leading)
                      .padding(Edge::trailing));
    // The placeholder is a separate layer added after the text view, so it lies on top and has to
    // be left out once hidden. Its spacers push it to the top leading corner.
    if (!hiddenLabelTextView()) {
      auto placeholder =
          vstack({hstack({text(m->feedbackLabel()).font(Font::system(14)), spacer()}), spacer()}).padding(Edge::leading);
      box.push_back(skin ? colored(std::move(placeholder), m->feedbackLabelColor())
                         : std::move(placeholder).foregroundColor(colorFromHex(dark ? "706863" : "959398")));
    }
    rows.push_back(zstack(std::move(box)));

    // Not now and send.
    if (skin) {
      // Skinned buttons are assembled from left, centre and right pictures: the left set belongs
      // to "not now", the right set to "send".
      rows.push_back(hstack(
          {button([m] { m->skipFeedback(); },
                  skinnedButtonLabel({m->leftImageLeftSide(), m->leftImageCenter(), m->leftImageRightSide()}, 90,
                                     text(m->notNowButton()).font(Font::system(18)).bold(), m->notNowButtonColor()))
               .padding(),
           button([m] { m->sendFeedback(); },
                  skinnedButtonLabel({m->rightImageLeftSide(), m->rightImageCenter(), m->rightImageRightSide()}, 90,
                                     text(m->sentButton()).font(Font::system(18)).bold(), m->sentButtonColor()))
               .padding()}));
    } else {
      rows.push_back(hstack({button([m] { m->skipFeedback(); }, text(m->notNowButton()).font(Font::system(14)))
                                 .buttonStyle(std::make_shared<RateBlueButtonStyle>())
                                 .padding(Edge::leading)
                                 .padding(Edge::top)
                                 .padding(Edge::bottom)
                                 .padding(Edge::trailing, 1),
                             button([m] { m->sendFeedback(); }, text(m->sentButton()).font(Font::system(14)))
                                 .buttonStyle(std::make_shared<RateGerenButtonStyle>())
                                 .padding(Edge::leading, 1)
                                 .padding(Edge::top)
                                 .padding(Edge::bottom)
                                 .padding(Edge::trailing)}));
    }
  }
  // The picture is limited to the same 300 by 250 that the card receives, so filling the space
  // does not make it outgrow the card.
  FlexibleFrame pictureFrame;
  pictureFrame.minWidth = 0;
  pictureFrame.maxWidth = 300;
  pictureFrame.maxHeight = 250;
  return card(zstack({image(m->backgroundImage()).resizable().scaledToFill().frame(pictureFrame), vstack(std::move(rows))}), 300, 20, 250)
      .padding()
      .onReceive<bool>(m->isShowStars, [flag = isShowStars](const bool& value) { flag.set(value); })
      .onReceive<bool>(m->hiddenLabelTextView, [flag = hiddenLabelTextView](const bool& value) { flag.set(value); })
      .onAppear([m, stars = quantityStars] {
        // The count must be stored before onAppear(), which picks the star pictures from it; the
        // other way round the stars would show the model's earlier count.
        m->quantityStars = stars;
        m->onAppear();
      });
}

}  // namespace zorvan
