#pragma once

#include <functional>
#include <string>

#include "platform/graphics/ColorScheme.h"
#include "platform/graphics/Geometry.h"

namespace zorvan::platform::ui {

// What a view is rendered with: the appearance, the space it is shown in, and the lookup of
// texts given as localisation keys of the application.
struct Environment {
  ColorScheme colorScheme = ColorScheme::light;
  Size containerSize{390, 844};
  EdgeInsets safeAreaInsets;
  // The application's text for a key; none set means the key itself.
  std::function<std::string(const std::string&)> localizedString;

  std::string localize(const std::string& key) const { return localizedString ? localizedString(key) : key; }
  bool isDark() const { return colorScheme == ColorScheme::dark; }
};

// What a geometry reader tells its content.
struct GeometryProxy {
  Size size;
  EdgeInsets safeAreaInsets;
};

}  // namespace zorvan::platform::ui
