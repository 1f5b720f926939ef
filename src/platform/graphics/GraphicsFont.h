#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::platform {

// A font read from TrueType or OpenType bytes: enough of it to know that it is a font and what
// its PostScript name is.
class GraphicsFont {
 public:
  // None when the bytes are not a font with a PostScript name.
  static std::optional<GraphicsFont> fromData(const std::vector<std::uint8_t>& data);
  // None when the file cannot be read or is not a font.
  static std::optional<GraphicsFont> fromFile(const std::string& path);

  const std::string& postScriptName() const { return postScriptName_; }

 private:
  std::string postScriptName_;
};

}  // namespace zorvan::platform
