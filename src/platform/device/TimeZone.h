#pragma once

#include <string>

namespace zorvan::platform {

// The identifier of the current time zone ("Europe/Berlin"): the TZ setting, else the zone that
// /etc/localtime links to, else /etc/timezone; "UTC" when none says.
std::string currentTimeZoneIdentifier();

}  // namespace zorvan::platform
