#pragma once

#include "platform/ui/Environment.h"
#include "platform/ui/Node.h"

namespace zorvan::platform::ui {

// A declarative view: answers the tree it shows for an environment. Rendered again whenever an
// observable object or state it read during the last render changes.
class View {
 public:
  virtual ~View() = default;
  virtual Node body(const Environment& environment) const = 0;
};

}  // namespace zorvan::platform::ui
