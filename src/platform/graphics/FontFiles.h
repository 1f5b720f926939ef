#pragma once

#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/graphics/FontMetrics.h"
#include "platform/graphics/GraphicsFont.h"

namespace zorvan::platform {

// Font files read and parsed once per process: a later start-up, or a second caller while the
// first read is under way, gets the same font and metrics without touching the file again.
class FontFiles {
 public:
  struct Loaded {
    GraphicsFont font;
    std::shared_ptr<const FontMetrics> metrics;  // none when FreeType cannot read it
  };

  static FontFiles& shared();

  // The font in the file, read now on the calling thread unless it was read (or is being read)
  // already; none when the file cannot be read or is not a font.
  std::optional<Loaded> get(const std::string& path);
  // Files read so far.
  std::size_t readCount() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_future<std::optional<Loaded>>> files_;
  std::size_t reads_ = 0;
};

}  // namespace zorvan::platform
