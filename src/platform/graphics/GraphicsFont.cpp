/*
 * Takes the PostScript name out of a font's bytes and keeps a copy of those bytes with it.
 * fromFile reads the file and hands over to fromData, which walks the table directory to the
 * "name" table and then tries its records until one gives a usable name. Reader does the
 * big-endian reads without checking the range itself, so a has() call or a known minimum length
 * must come before each read.
 */
#include "platform/graphics/GraphicsFont.h"

#include <iterator>

#include "platform/files/FileSystem.h"

namespace zorvan::platform {

namespace {

class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& data) : data_(data) {}
  // Compares n with what is left after at, since at + n could wrap around for huge values.
  bool has(std::size_t at, std::size_t n) const { return at <= data_.size() && n <= data_.size() - at; }
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>((data_[at] << 8) | data_[at + 1]); }
  std::uint32_t u32(std::size_t at) const {
    return (std::uint32_t{data_[at]} << 24) | (std::uint32_t{data_[at + 1]} << 16) |
           (std::uint32_t{data_[at + 2]} << 8) | std::uint32_t{data_[at + 3]};
  }
  std::uint8_t u8(std::size_t at) const { return data_[at]; }

 private:
  const std::vector<std::uint8_t>& data_;
};

// Takes four letters and the terminator; tag("name") is 0x6E616D65, the number u32 gives for the
// same four bytes in a file.
constexpr std::uint32_t tag(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// A PostScript name holds printable ASCII only.
bool acceptable(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  for (char c : name) {
    // Where char is signed, bytes from 128 up are negative and fail the first test; where it is
    // unsigned they fail the second. A space (32) is refused too.
    if (c < 33 || c > 126) return false;
  }
  return true;
}

}  // namespace

std::optional<GraphicsFont> GraphicsFont::fromData(const std::vector<std::uint8_t>& data) {
  Reader r(data);
  if (!r.has(0, 12)) return std::nullopt;
  const std::uint32_t version = r.u32(0);
  if (version != 0x00010000 && version != tag("OTTO") && version != tag("true")) return std::nullopt;
  const std::size_t tables = r.u16(4);
  if (tables == 0 || !r.has(12, tables * 16)) return std::nullopt;

  std::optional<std::size_t> nameOffset;
  std::size_t nameLength = 0;
  // Runs through the whole directory even after the name table is found, so one table outside the
  // data refuses the font. If two tables bear the tag, the last counts.
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = 12 + i * 16;
    const std::size_t offset = r.u32(record + 8);
    const std::size_t length = r.u32(record + 12);
    if (!r.has(offset, length)) return std::nullopt;
    if (r.u32(record) == tag("name")) {
      nameOffset = offset;
      nameLength = length;
    }
  }
  // Six bytes cover the name table's header, which keeps the reads at base + 2 and base + 4 inside
  // the data.
  if (!nameOffset || nameLength < 6) return std::nullopt;

  const std::size_t base = *nameOffset;
  const std::size_t count = r.u16(base + 2);
  const std::size_t strings = base + r.u16(base + 4);
  if (!r.has(base + 6, count * 12)) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = base + 6 + i * 12;
    const std::uint16_t platformId = r.u16(record);
    const std::uint16_t nameId = r.u16(record + 6);
    const std::size_t length = r.u16(record + 8);
    const std::size_t offset = strings + r.u16(record + 10);
    if (nameId != 6 || !r.has(offset, length)) continue;
    std::string name;
    if (platformId == 3 || platformId == 0) {  // UTF-16BE
      for (std::size_t k = 0; k + 1 < length; k += 2) {
        const std::uint16_t unit = r.u16(offset + k);
        name.push_back(unit < 128 ? static_cast<char>(unit) : '?');
      }
    } else {
      for (std::size_t k = 0; k < length; ++k) name.push_back(static_cast<char>(r.u8(offset + k)));
    }
    if (acceptable(name)) {
      GraphicsFont font;
      font.postScriptName_ = std::move(name);
      font.data_ = std::make_shared<const std::vector<std::uint8_t>>(data);
      return font;
    }
  }
  return std::nullopt;
}

std::optional<GraphicsFont> GraphicsFont::fromFile(const std::string& path) {
  constexpr std::size_t kLargestFont = 64 * 1024 * 1024;
  // Fonts of a resource bundle may be links to the system's copies.
  auto bytes = readRegularFile(path, kLargestFont, nullptr, Links::follow);
  if (!bytes || bytes->empty()) return std::nullopt;
  return fromData(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

}  // namespace zorvan::platform
