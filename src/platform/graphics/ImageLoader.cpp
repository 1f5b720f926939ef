/*
 * Keeps the process's installed image loader and implements the scripted one that answers from
 * tables. A scripted request is noted first, then either parked in pending_ or completed from the
 * tables; release() completes the parked ones later. One mutex guards the tables, the noted
 * addresses and the parked requests, and completions go to the main run loop after it is let go.
 */
#include "platform/graphics/ImageLoader.h"

#include "platform/graphics/HttpImageLoader.h"

#include "platform/runtime/ProcessInstance.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan::platform {

namespace {
ProcessInstance<ImageLoader>& installed() {
  // Never deleted, so code that runs during process exit can still ask for the loader.
  static auto* loader = new ProcessInstance<ImageLoader>([] { return std::make_shared<HttpImageLoader>(); });
  return *loader;
}
}  // namespace

std::shared_ptr<ImageLoader> imageLoader() { return installed().get(); }

void setImageLoader(std::shared_ptr<ImageLoader> loader) { installed().set(std::move(loader)); }

void RecordingImageLoader::load(const std::string& absoluteUrl, Completion completion) {
  {
    std::lock_guard lock(mutex_);
    requested_.push_back(absoluteUrl);
    const bool known = images_.count(absoluteUrl) || failures_.count(absoluteUrl);
    if (hold_ && !known) {
      pending_.push_back({absoluteUrl, std::move(completion)});
      return;
    }
  }
  // Called outside the block above because complete() takes the same mutex, which is not
  // recursive.
  complete(absoluteUrl, completion);
}

void RecordingImageLoader::complete(const std::string& url, const Completion& completion) {
  std::optional<Image> image;
  std::optional<ImageLoadError> error;
  {
    std::lock_guard lock(mutex_);
    if (auto found = images_.find(url); found != images_.end()) {
      image = found->second;
    } else if (auto failed = failures_.find(url); failed != failures_.end()) {
      error = failed->second;
    } else {
      error = ImageLoadError{404, "not found: " + url};
    }
  }
  RunLoop::main().post([completion, image, error] { completion(image, error); });
}

void RecordingImageLoader::answer(const std::string& absoluteUrl, Image image) {
  std::lock_guard lock(mutex_);
  // An address stands in at most one table. complete() looks in images_ first, so fail() must
  // likewise erase the picture for its error to show.
  failures_.erase(absoluteUrl);
  images_[absoluteUrl] = std::move(image);
}

void RecordingImageLoader::fail(const std::string& absoluteUrl, ImageLoadError error) {
  std::lock_guard lock(mutex_);
  images_.erase(absoluteUrl);
  failures_[absoluteUrl] = std::move(error);
}

void RecordingImageLoader::holdUnanswered(bool hold) {
  std::lock_guard lock(mutex_);
  // Turning this off does not complete requests already waiting; release() does that.
  hold_ = hold;
}

void RecordingImageLoader::release() {
  std::vector<Pending> pending;
  {
    std::lock_guard lock(mutex_);
    pending.swap(pending_);
  }
  for (auto& p : pending) complete(p.url, p.completion);
}

std::vector<std::string> RecordingImageLoader::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

}  // namespace zorvan::platform
