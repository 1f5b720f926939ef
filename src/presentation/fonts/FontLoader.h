#pragma once

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/FontFiles.h"

namespace zorvan {

class ZorvanBundleProtocol;
class ZorvanLoggerProtocol;

// The object the facade keeps for font registration: the start-up has the bundle's fonts found
// and read off the main queue, and their registration later finds them ready.
class FontLoader {
 public:
  virtual ~FontLoader() = default;

  // Starts finding and reading the fonts "<name>.ttf" of the bundle, each on a thread of its own.
  void preload(const std::shared_ptr<ZorvanBundleProtocol>& bundle, const std::vector<std::string>& fontNames);
  // registerFont() below, with the font preloaded under that name when there is one (waiting for
  // its read if it is still under way).
  void registerFont(const std::string& fontName, ZorvanBundleProtocol& bundle, ZorvanLoggerProtocol& logger);

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_future<std::optional<platform::FontFiles::Loaded>>> preloaded_;
};

// Registers the font "<fontName>.ttf" of the library's resource bundle under its PostScript name.
// A missing file or one that is not a font is skipped silently; a font already registered is
// logged as a failure. The file is read at most once per process.
void registerFont(const std::string& fontName, ZorvanBundleProtocol& bundle, ZorvanLoggerProtocol& logger);

}  // namespace zorvan
