#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsFont.h"

namespace zorvan::platform {

// The fonts this process has registered by PostScript name, as screens name them in their fonts.
class FontRegistry {
 public:
  static FontRegistry& shared();

  // Refused (false, with the reason) when a font of that name is registered already.
  bool registerGraphicsFont(const GraphicsFont& font, std::string* error = nullptr);
  bool isRegistered(const std::string& postScriptName) const;
  std::vector<std::string> registeredNames() const;
  // Forgets every font (tests).
  void reset();

 private:
  mutable std::mutex mutex_;
  std::set<std::string> names_;
};

}  // namespace zorvan::platform
