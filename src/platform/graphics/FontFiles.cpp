/*
 * Caches the outcome of loading each font path, failures included. The first caller registers a
 * future under the lock, reads the file outside it and fulfils the promise; later callers wait on
 * that future.
 */
#include "platform/graphics/FontFiles.h"

namespace zorvan::platform {

FontFiles& FontFiles::shared() {
  static auto* files = new FontFiles();
  return *files;
}

std::optional<FontFiles::Loaded> FontFiles::get(const std::string& path) {
  std::shared_future<std::optional<Loaded>> result;
  std::promise<std::optional<Loaded>> reading;
  bool reader = false;
  {
    std::lock_guard lock(mutex_);
    auto found = files_.find(path);
    if (found == files_.end()) {
      result = reading.get_future().share();
      files_.emplace(path, result);
      reader = true;
    } else {
      result = found->second;
    }
  }
  if (reader) {
    std::optional<Loaded> loaded;
    if (auto font = GraphicsFont::fromFile(path)) loaded = Loaded{*font, FontMetrics::fromData(font->data())};
    {
      // Counted before the promise is fulfilled, so whoever receives the result finds its read
      // included.
      std::lock_guard lock(mutex_);
      ++reads_;
    }
    reading.set_value(std::move(loaded));
  }
  return result.get();
}

std::size_t FontFiles::readCount() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

}  // namespace zorvan::platform
