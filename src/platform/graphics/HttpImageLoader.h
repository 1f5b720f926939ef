#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/graphics/ImageLoader.h"
#include "platform/http/HttpClient.h"

namespace zorvan::platform {

// Downloads pictures with the process's HTTP client and keeps each one it read by address. An
// answer other than 200 with a PNG body is a failure (its status as code, or -1 without one).
class HttpImageLoader final : public ImageLoader {
 public:
  // None: the process's client at each download.
  explicit HttpImageLoader(std::shared_ptr<HttpClient> client = nullptr) : client_(std::move(client)) {}

  void load(const std::string& absoluteUrl, Completion completion) override;

 private:
  // Shared with downloads in flight, which may finish after the loader is gone.
  struct Cache {
    std::mutex mutex;
    std::map<std::string, Image> images;
  };
  std::shared_ptr<HttpClient> client_;
  std::shared_ptr<Cache> cache_ = std::make_shared<Cache>();
};

}  // namespace zorvan::platform
