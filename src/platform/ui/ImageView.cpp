/*
 * Loads a picture by address through the image loader and stores it in the view if that still
 * exists, then reports the outcome.
 */
#include "platform/ui/ImageView.h"

namespace zorvan::platform {

void ImageView::setImage(const std::string& absoluteUrl,
                         std::function<void(std::optional<ImageLoadError>)> completion) {
  std::weak_ptr<ImageView> weak = weak_from_this();
  imageLoader()->load(absoluteUrl, [weak, completion = std::move(completion)](std::optional<Image> image,
                                                                               std::optional<ImageLoadError> error) {
    // A failed load keeps the picture the view already had.
    if (auto self = weak.lock(); self && image && !error) self->image_ = std::move(image);
    if (completion) completion(std::move(error));
  });
}

}  // namespace zorvan::platform
