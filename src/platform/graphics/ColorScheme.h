#pragma once

namespace zorvan::platform {

// The system appearance a screen is drawn in.
enum class ColorScheme { light, dark };

}  // namespace zorvan::platform
