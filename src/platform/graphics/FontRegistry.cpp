#include "platform/graphics/FontRegistry.h"

namespace zorvan::platform {

FontRegistry& FontRegistry::shared() {
  static auto* registry = new FontRegistry();
  return *registry;
}

bool FontRegistry::registerGraphicsFont(const GraphicsFont& font, std::string* error) {
  std::lock_guard lock(mutex_);
  if (!names_.insert(font.postScriptName()).second) {
    if (error) *error = "a font named " + font.postScriptName() + " is already registered";
    return false;
  }
  return true;
}

bool FontRegistry::isRegistered(const std::string& postScriptName) const {
  std::lock_guard lock(mutex_);
  return names_.count(postScriptName) > 0;
}

std::vector<std::string> FontRegistry::registeredNames() const {
  std::lock_guard lock(mutex_);
  return {names_.begin(), names_.end()};
}

void FontRegistry::reset() {
  std::lock_guard lock(mutex_);
  names_.clear();
}

}  // namespace zorvan::platform
