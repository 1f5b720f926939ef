/*
 * Learns a PNG's width and height from its first 24 bytes and a file's scale from its name.
 * fromFile reads just those bytes and passes them on to fromData, which does the checking for
 * files and downloads alike. Nothing after these bytes is looked at, so an Image does not prove
 * that the rest of the picture decodes.
 */
#include "platform/graphics/Image.h"

#include <array>
#include <iterator>
#include <limits>

#include "platform/files/RegularFile.h"

namespace zorvan::platform {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t readBigEndian(const std::vector<std::uint8_t>& data, std::size_t at) {
  return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
         (std::uint32_t{data[at + 2]} << 8) | std::uint32_t{data[at + 3]};
}

// The file name without folder and extension.
std::string stem(const std::string& path) {
  // The folder goes first, so that a dot in it is not taken for the extension: "v1.2/icon" gives
  // "icon", not "v1".
  auto slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = file.find_last_of('.');
  if (dot != std::string::npos) file.resize(dot);
  return file;
}

double scaleFromName(const std::string& path) {
  const std::string file = stem(path);
  if (file.size() > 3 && file.compare(file.size() - 3, 3, "@3x") == 0) return 3;
  if (file.size() > 3 && file.compare(file.size() - 3, 3, "@2x") == 0) return 2;
  return 1;
}

}  // namespace

std::optional<Image> Image::fromData(const std::vector<std::uint8_t>& data, double scale, std::string source) {
  // Signature, then the IHDR chunk: length, type, width, height.
  if (data.size() < 24) return std::nullopt;
  if (!std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin())) return std::nullopt;
  if (data[12] != 'I' || data[13] != 'H' || data[14] != 'D' || data[15] != 'R') return std::nullopt;
  Image image;
  image.pixelWidth_ = readBigEndian(data, 16);
  image.pixelHeight_ = readBigEndian(data, 20);
  // Written as !(scale > 0) so that NaN is refused along with zero and negatives; size() divides
  // by the scale.
  if (image.isEmpty() || !(scale > 0)) return std::nullopt;
  image.scale_ = scale;
  image.source_ = std::move(source);
  return image;
}

std::optional<Image> Image::fromFile(const std::string& path) {
  // Only the header is read, whatever the image's size; links are followed as for any resource.
  auto file = RegularFile::open(path, std::numeric_limits<std::size_t>::max(), nullptr, Links::follow);
  auto head = file ? file->read(24) : std::nullopt;
  if (!head) return std::nullopt;
  return fromData(std::vector<std::uint8_t>(head->begin(), head->end()), scaleFromName(path), path);
}

Size Image::size() const {
  // The division is in double: 90 pixels at scale 3 give 30 points, and 25 pixels at scale 2 give
  // 12.5.
  return Size{pixelWidth_ / scale_, pixelHeight_ / scale_};
}

std::string Image::name() const { return stem(source_); }

}  // namespace zorvan::platform
