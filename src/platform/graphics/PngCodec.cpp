/*
 * Converts between PNG bytes or files and RGBA pixels with libpng's simplified interface.
 * readPngFile and writePngFile handle the files and leave the format to decodePng and encodePng.
 * Both directions clear a png_image and set its version before the first libpng call, which would
 * reject it otherwise.
 */
#include "platform/graphics/PngCodec.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/files/RegularFile.h"

namespace zorvan::platform {

namespace {

constexpr std::size_t kMaxPngFileBytes = 8 * 1024 * 1024;

}  // namespace

std::optional<Pixels> decodePng(const std::vector<std::uint8_t>& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // Checked after the header is read and before the pixels are allocated. The limit is on the
  // product, so 8192 x 2048 passes; at four bytes a pixel it means at most 64 MiB.
  if (image.width == 0 || image.height == 0 ||
      static_cast<std::size_t>(image.width) * image.height > kMaxPngPixels) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  Pixels pixels(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return pixels;
}

std::optional<Pixels> readPngFile(const std::string& path) {
  auto file = RegularFile::open(path, kMaxPngFileBytes, nullptr, Links::follow);
  auto bytes = file ? file->read(file->size()) : std::nullopt;
  if (!bytes) return std::nullopt;
  return decodePng(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

std::optional<std::vector<std::uint8_t>> encodePng(const Pixels& pixels) {
  // libpng is not told the buffer's length, so a size that does not match could make it read past
  // the end.
  if (pixels.isEmpty() || pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4) {
    return std::nullopt;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pixels.width);
  image.height = static_cast<png_uint_32>(pixels.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.rgba.data(), 0, nullptr)) return std::nullopt;
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.rgba.data(), 0, nullptr)) return std::nullopt;
  out.resize(size);
  return out;
}

bool writePngFile(const std::string& path, const Pixels& pixels) {
  auto bytes = encodePng(pixels);
  if (!bytes) return false;
  // Next to the target, so the rename does not have to cross file systems; until it succeeds, an
  // earlier file at the path is left as it was.
  const std::string partial = path + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
  // fclose comes first in the expression so that the file is closed even after a short write, and
  // its result counts because buffered bytes may only be written then.
  written = (std::fclose(file) == 0) && written;
  if (!written || std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace zorvan::platform
