#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageLoader.h"

namespace zorvan::platform {

// A view that holds one picture, which it can download by address. Main thread only.
class ImageView : public std::enable_shared_from_this<ImageView> {
 public:
  const std::optional<Image>& image() const { return image_; }
  void setImage(std::optional<Image> image) { image_ = std::move(image); }

  // Downloads the picture through the installed loader; on success the view shows it. The
  // completion runs on the main queue, also when the view is gone by then.
  void setImage(const std::string& absoluteUrl, std::function<void(std::optional<ImageLoadError>)> completion);

 private:
  std::optional<Image> image_;
};

}  // namespace zorvan::platform
