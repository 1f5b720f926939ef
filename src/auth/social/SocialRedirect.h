#pragma once

#include <string>

namespace zorvan {

// A redirect-address setting with its "{id}" filled in with the provider's application id.
std::string redirectAddress(const std::string& setting, const std::string& id);

}  // namespace zorvan
