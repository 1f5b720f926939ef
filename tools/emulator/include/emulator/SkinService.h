#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "emulator/Service.h"

namespace zorvan::emulator {

// The publisher's skin service ("<base>/skins/ui/<skin>/uirate_ios/..."): a style file of colour
// texts and PNG images per skin name; any scale bucket ("bg2dx.png") serves the same picture.
// It starts with one skin, "winter", holding every image of the rating dialogs.
class SkinService final : public Service {
 public:
  SkinService();
  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // Adds or replaces a skin: its style and the names of the images it has.
  void setSkin(const std::string& name, Json style, std::set<std::string> images);
  void removeSkin(const std::string& name);
  // The PNG bytes every image of every skin is answered with.
  static const std::string& picture();

 private:
  struct Skin {
    Json style;
    std::set<std::string> images;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Skin> skins_;
};

}  // namespace zorvan::emulator
