#pragma once

#include <optional>
#include <string>

#include "emulator/Http.h"

namespace zorvan::emulator {

// A non-empty text under the key, or none (missing, empty, or of another kind).
inline std::optional<std::string> textField(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace zorvan::emulator
