#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace zorvan::platform {

// A decoded picture: where it came from and how large it is. Only PNG is read; the pixels
// themselves are not kept, since nothing here draws.
class Image {
 public:
  // The empty image: no size, no source.
  Image() = default;

  // A PNG file; the scale comes from an "@2x" or "@3x" before the extension. None when the file
  // is missing or is not a PNG.
  static std::optional<Image> fromFile(const std::string& path);
  // PNG bytes (a download); none when they are not a PNG.
  static std::optional<Image> fromData(const std::vector<std::uint8_t>& data, double scale = 1,
                                       std::string source = {});

  bool isEmpty() const { return pixelWidth_ == 0 || pixelHeight_ == 0; }
  // Size in points: pixels divided by the scale.
  Size size() const;
  double scale() const { return scale_; }
  // The file path or address it was read from.
  const std::string& source() const { return source_; }
  // The file name without folder and extension ("icon_close@2x").
  std::string name() const;

  bool operator==(const Image&) const = default;

 private:
  std::uint32_t pixelWidth_ = 0;
  std::uint32_t pixelHeight_ = 0;
  double scale_ = 1;
  std::string source_;
};

}  // namespace zorvan::platform
