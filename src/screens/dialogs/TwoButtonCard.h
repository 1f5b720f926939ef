#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Node.h"

namespace zorvan {

struct CardButton {
  std::string label;
  std::function<void()> action;
  std::shared_ptr<const platform::ui::ButtonStyle> style;
};

// The card of the log-sharing and advertising-consent dialogs: header, separator, a text whose
// lines start at the leading edge, and two buttons side by side; 370 points wide at most.
platform::ui::Node twoButtonCard(const platform::ui::Environment& environment, const std::string& header,
                                 const std::string& text, CardButton left, CardButton right);

}  // namespace zorvan
