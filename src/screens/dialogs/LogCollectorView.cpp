/*
 * Lays the log-sharing question out as a two-button card, with accept() on the left and decline()
 * on the right. The button callbacks hold the model by shared pointer, so it outlives this view if
 * they do.
 */
#include "screens/dialogs/LogCollectorView.h"

#include <memory>

#include "presentation/buttons/ButtonStyles.h"
#include "screens/common/Card.h"
#include "screens/dialogs/TwoButtonCard.h"

namespace zorvan {

using namespace platform::ui;

LogCollectorView::LogCollectorView(std::shared_ptr<LogCollectorViewModel> model) : model(std::move(model)) {}

Node LogCollectorView::body(const Environment& environment) const {
  auto m = model;
  return twoButtonCard(environment, m->headerLabel(), m->textLabel(),
                       {m->btn1Label(), [m] { m->accept(); }, std::make_shared<DefaultButtonStyle>("7676F8")},
                       {m->btn2Label(), [m] { m->decline(); }, std::make_shared<DefaultButtonStyle>("7676F8")});
}

}  // namespace zorvan
