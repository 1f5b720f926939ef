#pragma once

#include <zorvan/Error.h>
#include <zorvan/Value.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/config/ZorvanJsonDataLoader.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/ui/ImageView.h"

namespace zorvan {

// Downloads a skin for the rating dialogs from the skin service: its colours (a style file of
// colour texts) and its images (one image view per name of the bundle's "rateImages" list, filled
// in the background). The dialogs use it while skinNameIsEnable is true. Every load (a full one,
// or a style or list load of its own) takes the next number, and each answer of it is checked
// against the newest: a load that a newer one has replaced changes nothing any more, so two full
// loads answering out of order cannot leave one skin's colours with the other's images. Loads run
// on the main thread; answers arrive there.
class ZorvanSkinManager : public std::enable_shared_from_this<ZorvanSkinManager> {
 public:
  using SkinCompletion = std::function<void(const std::optional<Error>& error)>;
  using ImageViews = std::map<std::string, std::shared_ptr<platform::ImageView>>;
  using Colors = std::map<std::string, std::string>;

  // Collaborators from the shared container, on first use.
  ZorvanSkinManager() = default;
  ZorvanSkinManager(std::shared_ptr<ZorvanJsonDataLoader> dataLoader, std::shared_ptr<ZorvanLoggerProtocol> logger)
      : dataLoader_(std::move(dataLoader)), logger_(std::move(logger)) {}
  virtual ~ZorvanSkinManager() = default;

  // One image view per skin image, by name; a view may still have no picture.
  const ImageViews& images() const { return images_; }
  // The skin's colour texts by key.
  const Colors& jsonColorParameters() const { return jsonColorParameters_; }
  bool skinNameIsEnable() const { return skinNameIsEnable_.load(); }
  void setSkinNameIsEnable(bool value) { skinNameIsEnable_.store(value); }

  // Downloads the skin's style file; the completion runs whatever the outcome. A failure keeps
  // the previous colours.
  virtual void loadStyle(const std::string& skinName, std::function<void()> completion);
  // Starts the skin's images from the bundle's image list; the completion runs once the list is
  // applied (or failed), while the images go on downloading.
  virtual void loadSkin(const std::string& imageListName, const std::string& skinName, SkinCompletion completion);
  // The game switches the skin; only in the publisher's sample application.
  virtual void updateSkin(const std::string& skinName);
  // The style, then the images, then finish.
  void loadFullSkin(const std::string& skinName, SkinCompletion finish);

  // 3, 2 or 1 for the main screen's scale (at least 3, over 1.9, under 1.1), else 0.
  static int screenScaleBucket();
  static std::string styleAddress(const std::string& skinName);
  static std::string imageAddress(const std::string& skinName, const std::string& imageName);

  static constexpr const char* kImageListName = "rateImages";
  static constexpr const char* kSampleApplication = "com.tarvo.sample";

 protected:
  virtual void loadImage(const std::shared_ptr<platform::ImageView>& view, const std::string& skinName,
                         const std::string& imageName);

 private:
  void loadStyle(std::uint64_t load, const std::string& skinName, std::function<void(bool current)> completion);
  void loadSkin(std::uint64_t load, const std::string& imageListName, const std::string& skinName,
                SkinCompletion completion);
  void applySkinJson(std::uint64_t load, const std::optional<Value>& list, const std::optional<Error>& error,
                     const std::optional<std::string>& skinName, const SkinCompletion& completion);

  ImageViews images_;
  Colors jsonColorParameters_;
  std::atomic<bool> skinNameIsEnable_{false};
  Lazy<ZorvanJsonDataLoader> dataLoader_;
  Lazy<ZorvanLoggerProtocol> logger_;
  // Each load takes the next number; answers of an older one are ignored.
  std::uint64_t loads_ = 0;
};

}  // namespace zorvan
