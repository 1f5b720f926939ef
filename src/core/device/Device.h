#pragma once

#include <optional>
#include <string>

namespace zorvan {

// "<model> / <system version as one decimal number, one fraction digit>", e.g. "iPhone / 17.4".
std::string deviceName();
// The same text, used by the own-account web sign-in.
std::string signUpDeviceName();
// The device's identifier for this vendor as a 36-character UUID text, or none.
std::optional<std::string> deviceId();

}  // namespace zorvan
