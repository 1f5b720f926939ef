#pragma once

#include <optional>
#include <string>

#include "platform/url/Url.h"

namespace zorvan::platform {

// A URL the system asked a scene of the game to open.
struct OpenURLContext {
  Url url;
  // The bundle identifier of the application that asked, when the system tells it.
  std::optional<std::string> sourceApplication;
};

}  // namespace zorvan::platform
