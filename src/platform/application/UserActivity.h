#pragma once

#include <optional>
#include <string>

#include "platform/url/Url.h"

namespace zorvan::platform {

// The activity type of a web link that the system hands to the application.
inline constexpr const char* kUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

// An activity the system continues in a scene of the game (for example a universal link).
struct UserActivity {
  std::string activityType;
  std::optional<Url> webpageURL;
};

}  // namespace zorvan::platform
