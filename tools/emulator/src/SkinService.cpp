/*
 * Serves named skins over HTTP, each a JSON style and a set of image names. A skin stores no image
 * data: any name in its set is answered with the same built-in picture. The routes and the setters
 * share one mutex, so skins can be exchanged while requests come in.
 */
#include "emulator/SkinService.h"

namespace zorvan::emulator {

namespace {

// A 2 by 2 green picture.
constexpr unsigned char kPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x50, 0x3c, 0x11, 0xf9, 0x1f, 0x84, 0x19, 0x60, 0x0c, 0x00, 0x4c, 0xe0, 0x09,
    0x05, 0xb4, 0xab, 0xdd, 0x70, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace

// One skin is there from the start, so requests for "winter" work without any setup.
SkinService::SkinService() {
  setSkin("winter",
          Json{{"text_headline", "21130d"},
               {"text_subline", "5b5551"},
               {"feedback_link", "7676F8"},
               {"button_text", "ffffff"},
               {"feedback_text", "21130d"},
               {"feedback_input", "ffffff"},
               {"feedback_border", "959398"}},
          {"icStarExActive", "icStarExNormal", "bg", "button1BoxLeft", "button1BoxCenter", "button1BoxRight",
           "button2BoxLeft", "button2BoxCenter", "button2BoxRight"});
}

const std::string& SkinService::picture() {
  // Built once and never freed, so the reference stays valid until the program ends. The explicit
  // size is needed because a zero byte would otherwise end the string.
  static const auto* bytes = new std::string(reinterpret_cast<const char*>(kPicture), sizeof kPicture);
  return *bytes;
}

void SkinService::mount(Routes& routes) {
  routes.add("GET", "/skins/ui/([^/]+)/uirate_ios/style\\.json", [this](const Request& request) {
    // Held until the answer is built, as the iterator points into skins_.
    std::lock_guard lock(mutex_);
    auto skin = skins_.find(request.captures.at(0));
    if (skin == skins_.end()) return Response::error(404, 404, "skin not found");
    return Response::json(skin->second.style);
  });
  // The last digit before "dx" is the scale and is not captured: "button1BoxLeft2dx.png" gives
  // "button1BoxLeft". Scales 0 to 3 are accepted and get the same picture.
  routes.add("GET", "/skins/ui/([^/]+)/uirate_ios/(.+)[0-3]dx\\.png", [this](const Request& request) {
    std::lock_guard lock(mutex_);
    auto skin = skins_.find(request.captures.at(0));
    if (skin == skins_.end() || !skin->second.images.count(request.captures.at(1))) {
      return Response::text("not found", "text/plain", 404);
    }
    return Response::text(picture(), "image/png");
  });
}

Json SkinService::settings(const std::string& baseUrl) const { return Json{{"skins", baseUrl + "/skins/ui/"}}; }

// Replaces a skin of the same name entirely; neither style nor image names are merged.
void SkinService::setSkin(const std::string& name, Json style, std::set<std::string> images) {
  std::lock_guard lock(mutex_);
  skins_[name] = Skin{std::move(style), std::move(images)};
}

void SkinService::removeSkin(const std::string& name) {
  std::lock_guard lock(mutex_);
  skins_.erase(name);
}

}  // namespace zorvan::emulator
