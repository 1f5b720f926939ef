#pragma once

#include <string>

namespace zorvan {

class ZorvanBundleProtocol;
class ZorvanLoggerProtocol;

// The object the facade keeps for font registration.
class FontLoader {
 public:
  virtual ~FontLoader() = default;
};

// Registers the font "<fontName>.ttf" of the library's resource bundle under its PostScript name.
// A missing file or one that is not a font is skipped silently; a font already registered is
// logged as a failure.
void registerFont(const std::string& fontName, ZorvanBundleProtocol& bundle, ZorvanLoggerProtocol& logger);

}  // namespace zorvan
