#pragma once

#include <string>
#include <string_view>

namespace zorvan::platform {

// SHA-1 of the bytes as 40 lower-case hexadecimal digits.
std::string sha1Hex(std::string_view bytes);

}  // namespace zorvan::platform
