#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Pixels.h"

namespace zorvan::platform {

// PNG through libpng: pictures of the resource bundle in, drawn screens out.

// None when the bytes are not a PNG or its pixels would exceed kMaxPngPixels.
std::optional<Pixels> decodePng(const std::vector<std::uint8_t>& bytes);
// A PNG file of bounded size (links followed, as for any resource); none when unreadable.
std::optional<Pixels> readPngFile(const std::string& path);
// None when the pixels are empty or libpng refuses them.
std::optional<std::vector<std::uint8_t>> encodePng(const Pixels& pixels);
// Writes the PNG beside the path and renames it into place; false (and nothing at the path) on
// a failure.
bool writePngFile(const std::string& path, const Pixels& pixels);

inline constexpr std::size_t kMaxPngPixels = 4096 * 4096;

}  // namespace zorvan::platform
