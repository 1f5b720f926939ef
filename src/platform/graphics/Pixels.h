#pragma once

#include <cstdint>
#include <vector>

namespace zorvan::platform {

// A picture as rows of 8-bit red, green, blue and alpha, top row first, alpha not premultiplied.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4

  Pixels() = default;
  Pixels(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {}
  bool isEmpty() const { return width <= 0 || height <= 0; }
};

}  // namespace zorvan::platform
