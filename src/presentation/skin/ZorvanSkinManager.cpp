/*
 * Loads a skin, meaning a set of named colours and a set of images, from the skins service. A full
 * load fetches the style first, then the local image list, then one remote image per listed name.
 * Each public load takes a new number from loads_, and callbacks compare theirs with the latest so
 * that results of an overtaken load are ignored. Callbacks hold the manager weakly, so it must be
 * owned by a shared_ptr, or they will find no manager.
 */
#include "presentation/skin/ZorvanSkinManager.h"

#include "core/settings/ServiceAddresses.h"
#include "platform/application/Application.h"
#include "platform/graphics/Screen.h"
#include "platform/url/PercentEncoding.h"
#include "platform/url/Url.h"

namespace zorvan {

// Gives the number used in image file names. Scales of 3 and up give 3, those above 1.9 give 2 and
// those below 1.1 give 1. An unknown scale, or one between, such as 1.5, gives 0.
int ZorvanSkinManager::screenScaleBucket() {
  const auto scale = platform::Screen::main().scale();
  if (!scale) return 0;
  if (*scale >= 3.0) return 3;
  if (*scale > 1.9) return 2;
  if (*scale < 1.1) return 1;
  return 0;
}

namespace {

// A name as one segment of the address's path: escaped, and never a "." or ".." segment.
std::string pathSegment(const std::string& name) {
  if (name == "." || name == "..") return name == "." ? "%2E" : "%2E%2E";
  return platform::percentEncode(name);
}

}  // namespace

std::string ZorvanSkinManager::styleAddress(const std::string& skinName) {
  return serviceAddresses().skins + pathSegment(skinName) + "/uirate_ios/style.json";
}

// The scale number is joined to the image name before escaping: "star" at scale 2 becomes
// "star2dx.png".
std::string ZorvanSkinManager::imageAddress(const std::string& skinName, const std::string& imageName) {
  return serviceAddresses().skins + pathSegment(skinName) + "/uirate_ios/" +
         pathSegment(imageName + std::to_string(screenScaleBucket()) + "dx.png");
}

void ZorvanSkinManager::loadStyle(const std::string& skinName, std::function<void()> completion) {
  // The caller is told only that the load ended; whether it was still the current one is dropped
  // here.
  loadStyle(++loads_, skinName, [completion = std::move(completion)](bool) {
    if (completion) completion();
  });
}

void ZorvanSkinManager::loadStyle(std::uint64_t load, const std::string& skinName,
                                  std::function<void(bool current)> completion) {
  std::weak_ptr<ZorvanSkinManager> weak = weak_from_this();
  dataLoader_->loadRemoteJson(styleAddress(skinName),
                               [weak, load, completion = std::move(completion)](const std::optional<Value>& dictionary,
                                                                                const std::optional<Error>& error) {
                                 auto self = weak.lock();
                                 // False when the manager is gone or a newer load has begun;
                                 // either way nothing is stored.
                                 const bool current = self && load == self->loads_;
                                 if (current) {
                                   if (dictionary && !error) {
                                     // The colours are gathered aside and swapped in whole, so
                                     // none of the previous skin's remain. Values that are not
                                     // strings are skipped.
                                     Colors colors;
                                     for (const auto& [key, value] : dictionary->items()) {
                                       if (value.is_string()) colors[key] = value.get<std::string>();
                                     }
                                     self->jsonColorParameters_ = std::move(colors);
                                   } else {
                                     self->logger_->verboseError("get color parameters error", error);
                                   }
                                 }
                                 // Runs after a failed fetch too, and current says nothing about
                                 // success: a full load goes on to the images even when the style
                                 // could not be read, keeping the earlier colours.
                                 if (completion) completion(current);
                               });
}

void ZorvanSkinManager::loadFullSkin(const std::string& skinName, SkinCompletion finish) {
  // One number for the style and the list: a newer load started meanwhile ends this one.
  const auto load = ++loads_;
  std::weak_ptr<ZorvanSkinManager> weak = weak_from_this();
  loadStyle(load, skinName, [weak, load, skinName, finish = std::move(finish)](bool current) {
    auto self = weak.lock();
    if (self && current) {
      self->loadSkin(load, kImageListName, skinName, finish);
    } else if (finish) {
      // An overtaken load still calls finish, without an error, so its caller is not left waiting.
      finish(std::nullopt);
    }
  });
}

void ZorvanSkinManager::loadSkin(const std::string& imageListName, const std::string& skinName,
                                 SkinCompletion completion) {
  loadSkin(++loads_, imageListName, skinName, std::move(completion));
}

void ZorvanSkinManager::loadSkin(std::uint64_t load, const std::string& imageListName, const std::string& skinName,
                                 SkinCompletion completion) {
  // The old images go at once, before the new list arrives, so the map is empty in between and
  // stays so if the list fails.
  images_.clear();
  std::weak_ptr<ZorvanSkinManager> weak = weak_from_this();
  dataLoader_->loadJson(imageListName, [weak, load, skinName, completion = std::move(completion)](
                                            const std::optional<Value>& list, const std::optional<Error>& error) {
    auto self = weak.lock();
    if (!self) {
      // With the manager gone there is nothing to apply, but the caller still gets its answer.
      if (completion) completion(error);
      return;
    }
    self->applySkinJson(load, list, error, skinName, completion);
  });
}

void ZorvanSkinManager::applySkinJson(std::uint64_t load, const std::optional<Value>& list,
                                      const std::optional<Error>& error, const std::optional<std::string>& skinName,
                                      const SkinCompletion& completion) {
  // A newer load has started meanwhile: this one's list no longer counts.
  if (load != loads_) {
    // No error here means overtaken, not applied; the completion cannot tell the two apart.
    if (completion) completion(std::nullopt);
    return;
  }
  if (error || !list || !skinName || skinName->empty()) {
    logger_->verboseError("skinName is empty or error of parse json file", error);
    if (completion) completion(error);
    return;
  }
  // Set before the images are requested, because a failing image switches it off again; setting it
  // after the loop could hide a failure reported during it.
  skinNameIsEnable_.store(true);
  for (const auto& [key, value] : list->items()) {
    if (!value.is_string()) continue;
    const auto imageName = value.get<std::string>();
    auto view = std::make_shared<platform::ImageView>();
    // Stored before loading, so the view can be found while its picture is still on the way. If
    // two keys list the same image name, the later view replaces the earlier.
    images_[imageName] = view;
    loadImage(view, *skinName, imageName);
  }
  // Reports that the images have been requested, without waiting for them to arrive.
  if (completion) completion(std::nullopt);
}

void ZorvanSkinManager::loadImage(const std::shared_ptr<platform::ImageView>& view, const std::string& skinName,
                                  const std::string& imageName) {
  const std::string address = imageAddress(skinName, imageName);
  if (!platform::Url::parse(address)) {
    logger_->verboseError("create image url error", std::nullopt);
    return;
  }
  // Equals the number applySkinJson() has just checked, so the callback can tell whether its skin
  // has been replaced since.
  const auto load = loads_;
  std::weak_ptr<ZorvanSkinManager> weak = weak_from_this();
  view->setImage(address, [weak, load](std::optional<platform::ImageLoadError> failure) {
    auto self = weak.lock();
    if (!self || !failure) return;
    // A late failure of a replaced load must not switch the newer skin off.
    if (load != self->loads_) return;
    self->logger_->verboseError("can't load image", Error(kZorvanErrorDomain, failure->code,
                                                           Value{{kLocalizedDescriptionKey, failure->description}}));
    // One failed image turns the whole skin off, although images already loaded stay in the map.
    self->skinNameIsEnable_.store(false);
  });
}

void ZorvanSkinManager::updateSkin(const std::string& skinName) {
  const auto identifier = platform::Application::current()->bundleIdentifier();
  // Does nothing in an application with another bundle identifier, or with none.
  if (!identifier || *identifier != kSampleApplication) return;
  if (skinName == "sample") {
    // The name "sample" means no skin: the flag is cleared and nothing is fetched.
    skinNameIsEnable_.store(false);
    logger_->verbose("update skin finished");
    return;
  }
  std::weak_ptr<ZorvanSkinManager> weak = weak_from_this();
  loadFullSkin(skinName, [weak](const std::optional<Error>&) {
    // Logged however the load ended, since the error is ignored here.
    if (auto self = weak.lock()) self->logger_->verbose("update skin finished");
  });
}

}  // namespace zorvan
