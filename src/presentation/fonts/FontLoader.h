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

// Registers a font of the library's resource bundle; a failure is logged.
// Stand-in until the presentation shell is built: the call is only recorded.
void registerFont(const std::string& fontName, ZorvanBundleProtocol& bundle, ZorvanLoggerProtocol& logger);

}  // namespace zorvan
