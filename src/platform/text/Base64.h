#pragma once

#include <string>
#include <string_view>

namespace zorvan::platform {

// Standard Base64 (RFC 4648) with padding and no line breaks.
std::string base64Encode(std::string_view bytes);

}  // namespace zorvan::platform
