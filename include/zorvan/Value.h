#pragma once

#include <nlohmann/json.hpp>

namespace zorvan {

// Any value, dictionary or array handed between the library, the game and the servers.
using Value = nlohmann::json;

}  // namespace zorvan
