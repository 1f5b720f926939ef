#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::platform {

// A font read from TrueType or OpenType bytes: its PostScript name, and the bytes for its metrics.
class GraphicsFont {
 public:
  // None when the bytes are not a font with a PostScript name.
  static std::optional<GraphicsFont> fromData(const std::vector<std::uint8_t>& data);
  // None when the file cannot be read or is not a font.
  static std::optional<GraphicsFont> fromFile(const std::string& path);

  const std::string& postScriptName() const { return postScriptName_; }
  const std::shared_ptr<const std::vector<std::uint8_t>>& data() const { return data_; }

 private:
  std::string postScriptName_;
  std::shared_ptr<const std::vector<std::uint8_t>> data_;
};

}  // namespace zorvan::platform
