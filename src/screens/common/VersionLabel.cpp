#include "screens/common/VersionLabel.h"

#include <string>

#include <zorvan/ZorvanVersion.h>

namespace zorvan {

using namespace platform::ui;

Node versionLabel(const platform::ViewColor& color) {
  return text(std::string("SDK: ") + kZorvanSdkVersion)
      .font(Font::system(8))
      .padding(Edge::top)
      .padding(Edge::leading)
      .foregroundColor(color);
}

}  // namespace zorvan
