#pragma once

#include <string>

namespace zorvan::platform {

// The identifier of the process's time zone ("Europe/Berlin"; "Etc/Unknown" when none is known).
std::string currentTimeZoneIdentifier();

}  // namespace zorvan::platform
