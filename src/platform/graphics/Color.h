#pragma once

namespace zorvan::platform {

// A colour in the sRGB space, each component from 0 to 1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double opacity = 1;

  bool operator==(const Color&) const = default;
};

}  // namespace zorvan::platform
