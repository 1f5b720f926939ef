/*
 * Maps PostScript names to fonts and their metrics, under one mutex. Both registration forms end
 * in the same insert, where the first font of a name wins and a later one leaves it untouched.
 * Metrics not supplied then are parsed at the first lookup.
 */
#include "platform/graphics/FontRegistry.h"

namespace zorvan::platform {

FontRegistry& FontRegistry::shared() {
  static auto* registry = new FontRegistry();
  return *registry;
}

bool FontRegistry::registerGraphicsFont(const GraphicsFont& font, std::string* error) {
  return registerGraphicsFont(font, nullptr, error);
}

bool FontRegistry::registerGraphicsFont(const GraphicsFont& font, std::shared_ptr<const FontMetrics> metrics,
                                        std::string* error) {
  std::lock_guard lock(mutex_);
  if (!fonts_.emplace(font.postScriptName(), Entry{font, std::move(metrics)}).second) {
    if (error) *error = "a font named " + font.postScriptName() + " is already registered";
    return false;
  }
  return true;
}

bool FontRegistry::isRegistered(const std::string& postScriptName) const {
  std::lock_guard lock(mutex_);
  return fonts_.count(postScriptName) > 0;
}

std::vector<std::string> FontRegistry::registeredNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  // The map is ordered, so the names come out sorted.
  for (const auto& [name, entry] : fonts_) names.push_back(name);
  return names;
}

std::shared_ptr<const FontMetrics> FontRegistry::metrics(const std::string& postScriptName) const {
  std::lock_guard lock(mutex_);
  auto found = fonts_.find(postScriptName);
  if (found == fonts_.end()) return nullptr;
  // Parsing runs under the lock, so other callers wait. A failed parse leaves null, and the next
  // call tries again.
  if (!found->second.metrics) found->second.metrics = FontMetrics::fromData(found->second.font.data());
  return found->second.metrics;
}

// Metrics already handed out stay valid through their shared pointers.
void FontRegistry::reset() {
  std::lock_guard lock(mutex_);
  fonts_.clear();
}

}  // namespace zorvan::platform
