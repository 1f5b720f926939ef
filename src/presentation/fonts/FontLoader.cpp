/*
 * Finds font files in a bundle, reads them and registers them, optionally with the reading done
 * ahead on other threads. preload() stores one shared future per font name, and
 * FontLoader::registerFont() takes its result or reads the file itself when there is none. The
 * mutex guards only the map of futures, and registration always happens on the calling thread.
 */
#include "presentation/fonts/FontLoader.h"

#include <system_error>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/runtime/LibraryThread.h"

namespace zorvan {

namespace {

using Loaded = std::optional<platform::FontFiles::Loaded>;

// A missing path and an empty one are treated alike: both give no font.
Loaded findAndRead(const std::string& fontName, ZorvanBundleProtocol& bundle) {
  const std::string path = bundle.path(fontName, std::string("ttf")).value_or("");
  return path.empty() ? std::nullopt : platform::FontFiles::shared().get(path);
}

void registerLoaded(const Loaded& font, ZorvanLoggerProtocol& logger) {
  // No file, or a file that is not a font: nothing to register, and nothing to say.
  if (!font) return;
  if (!platform::FontRegistry::shared().registerGraphicsFont(font->font, font->metrics)) {
    logger.verboseError(
        "Failed to register font - register graphics font failed - this font may have already been registered in the "
        "main bundle.",
        std::nullopt);
  }
}

}  // namespace

void FontLoader::preload(const std::shared_ptr<ZorvanBundleProtocol>& bundle,
                         const std::vector<std::string>& fontNames) {
  if (!bundle) return;
  std::lock_guard lock(mutex_);
  for (const auto& name : fontNames) {
    // A name is started once, even if a later call brings another bundle.
    if (preloaded_.count(name)) continue;
    auto read = std::make_shared<std::promise<Loaded>>();
    auto future = read->get_future().share();
    try {
      // The thread holds its own references to the promise and the bundle, so both outlive this
      // call.
      platform::LibraryThread("zorvan.fonts", [read, bundle, name] { read->set_value(findAndRead(name, *bundle)); })
          .release();
    } catch (const std::system_error&) {
      continue;  // no thread to be had: the font is read when it is registered
    }
    preloaded_.emplace(name, std::move(future));
  }
}

void FontLoader::registerFont(const std::string& fontName, ZorvanBundleProtocol& bundle, ZorvanLoggerProtocol& logger) {
  // The future is copied under the lock and waited on outside it, so a slow read does not block
  // other callers. An invalid future means the name was never preloaded.
  std::shared_future<Loaded> preloaded;
  {
    std::lock_guard lock(mutex_);
    auto found = preloaded_.find(fontName);
    if (found != preloaded_.end()) preloaded = found->second;
  }
  registerLoaded(preloaded.valid() ? preloaded.get() : findAndRead(fontName, bundle), logger);
}

void registerFont(const std::string& fontName, ZorvanBundleProtocol& bundle, ZorvanLoggerProtocol& logger) {
  registerLoaded(findAndRead(fontName, bundle), logger);
}

}  // namespace zorvan
