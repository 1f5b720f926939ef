#pragma once

#include <string>

namespace zorvan::emulator {

// A random hexadecimal text of the given length, for tokens the services issue.
std::string randomToken(std::size_t length = 32);

}  // namespace zorvan::emulator
