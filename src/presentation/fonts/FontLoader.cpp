#include "presentation/fonts/FontLoader.h"

#include "core/config/ZorvanBundleProtocol.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/graphics/GraphicsFont.h"

namespace zorvan {

void registerFont(const std::string& fontName, ZorvanBundleProtocol& bundle, ZorvanLoggerProtocol& logger) {
  const std::string path = bundle.path(fontName, std::string("ttf")).value_or("");
  // No file, or a file that is not a font: nothing to register, and nothing to say.
  auto font = path.empty() ? std::nullopt : platform::GraphicsFont::fromFile(path);
  if (!font) return;
  if (!platform::FontRegistry::shared().registerGraphicsFont(*font)) {
    logger.verboseError(
        "Failed to register font - register graphics font failed - this font may have already been registered in the "
        "main bundle.",
        std::nullopt);
  }
}

}  // namespace zorvan
