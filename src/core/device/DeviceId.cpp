/*
 * Asks the platform's device facts on each call, caching nothing.
 */
#include "core/device/Device.h"
#include "platform/device/DeviceFacts.h"

namespace zorvan {

std::optional<std::string> deviceId() { return platform::deviceFacts()->identifierForVendor(); }

}  // namespace zorvan
