#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorvan::platform {

// A sign-in client's failure: its own domain and code, and a description for the player's log.
struct OAuthError {
  std::string domain;
  std::int64_t code = 0;
  std::optional<std::string> description;
};

}  // namespace zorvan::platform
