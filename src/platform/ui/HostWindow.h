#pragma once

#include <memory>

#include "platform/ui/Window.h"

namespace zorvan::platform {

// The application's own window, as a phone gives an application one at launch: a window scene
// connected to the application, with a key window whose root is the game's controller, so that
// the library's screens have something to be presented over. Made on first use, and made again
// when its scene was disconnected; a window the game made key itself is left as it is. Main
// thread only.
std::shared_ptr<Window> hostWindow();

}  // namespace zorvan::platform
