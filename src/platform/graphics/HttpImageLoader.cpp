/*
 * Answers a picture request from the cache or over HTTP, and in both cases hands the result to the
 * main run loop, with either an image or an error. The download's callback holds the cache itself
 * and not the loader, so it can finish and store its picture after the loader is destroyed.
 * Failures are not stored, so the next load of that address tries again.
 */
#include "platform/graphics/HttpImageLoader.h"

#include <chrono>

#include "platform/runtime/RunLoop.h"

namespace zorvan::platform {

namespace {

constexpr std::chrono::seconds kDownloadTimeout{60};
constexpr std::size_t kLargestPicture = 16 * 1024 * 1024;

}  // namespace

void HttpImageLoader::load(const std::string& absoluteUrl, Completion completion) {
  {
    std::lock_guard lock(cache_->mutex);
    if (auto found = cache_->images.find(absoluteUrl); found != cache_->images.end()) {
      RunLoop::main().post(
          [completion = std::move(completion), image = found->second] { completion(image, std::nullopt); });
      return;
    }
  }
  HttpRequest request;
  request.url = absoluteUrl;
  request.totalTimeout = kDownloadTimeout;
  auto client = client_ ? client_ : httpClient();
  // Nothing marks an address as being fetched: two loads before the first answer send two
  // requests, and the later picture overwrites the stored one.
  client->send(std::move(request), [cache = cache_, absoluteUrl,
                                    completion = std::move(completion)](HttpResult result) mutable {
    std::optional<Image> image;
    std::optional<ImageLoadError> error;
    if (auto* failure = std::get_if<HttpFailure>(&result)) {
      error = ImageLoadError{-1, failure->description};
    } else if (const auto& response = std::get<HttpResponse>(result); response.status != 200) {
      error = ImageLoadError{response.status, "the picture's address answered " + std::to_string(response.status)};
    } else if (response.body.size() <= kLargestPicture) {
      image = Image::fromData(std::vector<std::uint8_t>(response.body.begin(), response.body.end()), 1, absoluteUrl);
    }
    if (image) {
      std::lock_guard lock(cache->mutex);
      cache->images[absoluteUrl] = *image;
    } else if (!error) {
      // Reached for a body over kLargestPicture as well as for one that fromData refuses.
      error = ImageLoadError{-1, "the answer is not a picture"};
    }
    RunLoop::main().post([completion = std::move(completion), image, error] { completion(image, error); });
  });
}

}  // namespace zorvan::platform
