#pragma once

#include <memory>
#include <string>

#include "platform/application/Bundle.h"

namespace zorvan::platform {

// The library's own resource bundle: localised texts, images, fonts, JSON files.
inline constexpr const char* kResourceBundleName = "Zorvan_Zorvan";

// Where the bundle is: the setting ZORVAN_RESOURCE_BUNDLE, or "Zorvan_Zorvan.bundle" beside the
// binary that holds the library.
std::string locateResourceBundle();

// The bundle, located once per process.
std::shared_ptr<const Bundle> resourceBundle();
// Replaces it (tests); none locates it again on next use.
void setResourceBundle(std::shared_ptr<const Bundle> bundle);

}  // namespace zorvan::platform
