#pragma once

#include <string>

#include <zorvan/Error.h>

#include "presentation/router/ZorvanRouterProtocol.h"

namespace zorvan {

// A command whose answer waits on one of the library's screens (the licence agreement, the
// sign-in screen) cannot be left without its callback when the screen has nowhere to go up.
inline const std::string kScreenUnavailable = "no window to present the screen over";

// Whether a screen can go up now: the key window has a root view controller.
inline bool canPresentScreen(ZorvanRouterProtocol& router) { return router.getRootViewController() != nullptr; }

inline Error screenUnavailableError() { return Error::make(-1, kScreenUnavailable); }

}  // namespace zorvan
