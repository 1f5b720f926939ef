#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace zorvan::platform {

struct ImageLoadError {
  std::int64_t code = -1;
  std::string description;
};

// Downloads pictures by address, keeping the ones it has read. Completions run on the main queue.
class ImageLoader {
 public:
  using Completion = std::function<void(std::optional<Image> image, std::optional<ImageLoadError> error)>;
  virtual ~ImageLoader() = default;
  virtual void load(const std::string& absoluteUrl, Completion completion) = 0;
};

// Answers from a table of addresses (tests): a picture, a failure, or nothing until released.
class RecordingImageLoader final : public ImageLoader {
 public:
  void load(const std::string& absoluteUrl, Completion completion) override;

  // The latest answer for an address replaces an earlier one.
  void answer(const std::string& absoluteUrl, Image image);
  void fail(const std::string& absoluteUrl, ImageLoadError error);
  // Requests for addresses without an answer wait until release() (a slow download).
  void holdUnanswered(bool hold);
  // Completes the waiting requests with what the table now says (a failure when it says nothing).
  void release();
  std::vector<std::string> requested() const;

 private:
  struct Pending {
    std::string url;
    Completion completion;
  };
  void complete(const std::string& url, const Completion& completion);

  mutable std::mutex mutex_;
  std::map<std::string, Image> images_;
  std::map<std::string, ImageLoadError> failures_;
  std::vector<std::string> requested_;
  std::vector<Pending> pending_;
  bool hold_ = false;
};

// The installed loader: downloads over HTTP unless a test installs its own.
std::shared_ptr<ImageLoader> imageLoader();
void setImageLoader(std::shared_ptr<ImageLoader> loader);

}  // namespace zorvan::platform
