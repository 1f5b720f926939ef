/*
 * Makes the small version text that a card can show in its corner.
 */
#include "screens/common/VersionLabel.h"

#include <string>

#include <zorvan/ZorvanVersion.h>

namespace zorvan {

using namespace platform::ui;

Node versionLabel(const platform::ViewColor& color, double size) {
  // Starts from a std::string because two plain C strings cannot be added.
  return text(std::string("SDK: ") + kZorvanSdkVersion)
      .font(Font::system(size))
      .padding(Edge::top)
      .padding(Edge::leading)
      .foregroundColor(color);
}

}  // namespace zorvan
