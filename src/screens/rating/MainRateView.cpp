/*
 * Draws the rate window and turns star taps into calls on MainRateViewModel. On appearing it hands
 * the model the initial star count and starts it; the model then fills its fields and sends
 * isShowStars, which reveals the star row. A tap stores the count, redraws the stars and schedules
 * the next screen, while the model's pending timer blocks further taps.
 */
#include "screens/rating/MainRateView.h"

#include "presentation/color/ColorFromHex.h"
#include "presentation/widgets/LineView.h"
#include "screens/common/Card.h"

namespace zorvan {

using namespace platform::ui;

MainRateView::MainRateView(std::shared_ptr<MainRateViewModel> model, std::int64_t quantityStars)
    : model(std::move(model)), quantityStars(quantityStars) {}

namespace {

// Without a colour the node comes back unchanged and keeps its inherited colour, as happens when a
// skin supplies none.
Node colored(Node node, const std::optional<platform::ViewColor>& color) {
  return color ? std::move(node).foregroundColor(*color) : std::move(node);
}

}  // namespace

Node MainRateView::body(const Environment& environment) const {
  auto m = model;
  const bool skin = m->skinEnable();
  const bool dark = environment.isDark();
  std::optional<platform::ViewColor> first, second;
  if (skin) {
    first = m->gameLabelColor();
    second = m->rateUsLabelColor();
  } else {
    first = dark ? ViewColor::white() : ViewColor::black();
    second = colorFromHex(dark ? "706863" : "959398");
  }
  // Without a skin the later button shares the second line's grey.
  const auto later = skin ? m->laterButtonColor() : second;

  std::vector<Node> content;
  content.push_back(
      colored(text(m->gameLabel()).padding(Edge::top).padding(Edge::leading).padding(Edge::trailing), first));
  content.push_back(colored(text(m->rateUsLabel()).padding(Edge::top), second));
  if (isShowStars()) {
    // Pointers to the model's own values, in star order, so that star 1 reads index 0 and star 5
    // index 4.
    const std::optional<platform::Image>* pictures[] = {&m->imageStarOne(), &m->imageStarTwo(),
                                                        &m->imageStarThree(), &m->imageStarFour(),
                                                        &m->imageStarFive()};
    std::vector<Node> stars;
    for (int star = 1; star <= 5; ++star) {
      const auto& picture = *pictures[star - 1];
      stars.push_back(button(
          [m, star] {
            // One quick double tap must not open two screens.
            if (m->isContinuationPending()) return;
            // The count must be set before updateStars, which reads it for both the pictures and
            // the event name. A tap on star 3 opens the feedback form, one on star 4 the store.
            m->quantityStars = star;
            m->updateStars();
            if (star <= 3) {
              m->openFeedbackLater();
            } else {
              m->openStoreLater();
            }
          },
          (picture ? image(*picture) : empty()).renderingMode(TemplateRenderingMode::original)));
    }
    content.push_back(hstack(std::move(stars)).padding(Edge::leading).padding(Edge::trailing));
  }
  // The dark line is used only in dark mode without a skin; a skin gets the ordinary line in
  // either mode.
  content.push_back(skin || !dark ? LineView().body(environment) : DarkLineView().body(environment));
  content.push_back(button([m] { m->remindLater(); }, colored(text(m->laterButton()), later)).padding());

  std::vector<Node> layers;
  if (skin) {
    FlexibleFrame pictureFrame;
    pictureFrame.minWidth = 0;
    pictureFrame.maxWidth = 300;
    pictureFrame.maxHeight = 250;
    layers.push_back(image(m->backgroundImageView()).resizable().scaledToFill().frame(pictureFrame));
  }
  layers.push_back(vstack(std::move(content)));
  return card(zstack(std::move(layers)), 300, 20, 250)
      .padding()
      .onReceive<bool>(m->isShowStars, [flag = isShowStars](const bool& value) { flag.set(value); })
      .onAppear([m, stars = quantityStars] {
        // The count goes in before onAppear, whose updateStars call would otherwise draw and
        // report the model's previous one.
        m->quantityStars = stars;
        m->onAppear();
      })
      .onDisappear([m] { m->onDisappear(); });
}

}  // namespace zorvan
