#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/graphics/FontMetrics.h"
#include "platform/graphics/GraphicsFont.h"

namespace zorvan::platform {

// The fonts this process has registered by PostScript name, as screens name them in their fonts.
class FontRegistry {
 public:
  static FontRegistry& shared();

  // Refused (false, with the reason) when a font of that name is registered already.
  bool registerGraphicsFont(const GraphicsFont& font, std::string* error = nullptr);
  // The same with the font's metrics read already (off the thread that registers it).
  bool registerGraphicsFont(const GraphicsFont& font, std::shared_ptr<const FontMetrics> metrics,
                            std::string* error = nullptr);
  bool isRegistered(const std::string& postScriptName) const;
  std::vector<std::string> registeredNames() const;
  // The metrics of a registered font, read on first use; none for a name not registered.
  std::shared_ptr<const FontMetrics> metrics(const std::string& postScriptName) const;
  // Forgets every font (tests).
  void reset();

 private:
  struct Entry {
    GraphicsFont font;
    mutable std::shared_ptr<const FontMetrics> metrics;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Entry> fonts_;
};

}  // namespace zorvan::platform
