/*
 * Builds the consent card from the model's four texts and routes its buttons to accept() and
 * cancel(). Disappearance is also reported, so the model can settle a card removed without a tap.
 */
#include "screens/dialogs/IDFAView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "screens/dialogs/TwoButtonCard.h"

namespace zorvan {

using namespace platform::ui;

IDFAView::IDFAView(std::shared_ptr<IDFAViewModel> model) : model(std::move(model)) {}

Node IDFAView::body(const Environment& environment) const {
  auto m = model;
  return twoButtonCard(environment, m->headerLabel(), m->textLabel(),
                       {m->btn1Label(), [m] { m->accept(); }, std::make_shared<RedAlertButtonStyle>()},
                       {m->btn2Label(), [m] { m->cancel(); }, std::make_shared<GreenAlertButtonStyle>()})
      .onDisappear([m] { m->onDisappear(); });
}

}  // namespace zorvan
