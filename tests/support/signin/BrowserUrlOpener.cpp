/*
 * Plays the browser's part of a sign-in. launch() notes the address and, when following is on,
 * starts load(), whose completion decides the next step: submit a form, follow a redirect, hand an
 * address to the game or record the page where the trip ended. The mutex guards the lists and
 * settings that the test and the HTTP completions share, and it is never held while a request is
 * sent.
 */
#include "support/signin/BrowserUrlOpener.h"

#include <strings.h>

#include <zorvan/ZorvanSDK.h>

#include "platform/application/OpenURLContext.h"
#include "platform/http/HttpClient.h"
#include "platform/runtime/RunLoop.h"
#include "platform/signin/RedirectParameters.h"
#include "platform/url/Url.h"
#include "support/web/BrowserVisit.h"

namespace zorvan::testing {

bool BrowserUrlOpener::launch(const std::string& absoluteUrl) {
  bool follows;
  {
    std::lock_guard lock(mutex_);
    opened_.push_back(absoluteUrl);
    follows = follows_;
  }
  // Runs after the lock is released, because load() calls resolve(), which takes the same
  // non-recursive mutex.
  if (follows) load(absoluteUrl, 0);
  return true;
}

void BrowserUrlOpener::addSite(const std::string& origin, const std::string& servedAt) {
  std::lock_guard lock(mutex_);
  sites_.emplace_back(origin, servedAt);
}

std::string BrowserUrlOpener::resolve(const std::string& url) const {
  std::lock_guard lock(mutex_);
  for (const auto& [origin, servedAt] : sites_) {
    if (url.rfind(origin, 0) == 0 && (url.size() == origin.size() || url[origin.size()] == '/')) {
      return servedAt + url.substr(origin.size());
    }
  }
  return url;
}

void BrowserUrlOpener::load(const std::string& url, int hops, const std::optional<std::string>& form) {
  platform::HttpRequest request;
  request.url = resolve(url);
  if (form) {
    request.method = "POST";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = *form;
  }
  // The completion owns a reference to the opener, so the opener outlives a pending request. For
  // shared_from_this() to work, it must already be owned by a shared_ptr.
  platform::httpClient()->send(std::move(request), [self = shared_from_this(), url, hops](platform::HttpResult result) {
    const auto* response = std::get_if<platform::HttpResponse>(&result);
    std::string location;
    if (response && response->status >= 300 && response->status < 400) {
      for (const auto& [name, value] : response->headers) {
        if (strcasecmp(name.c_str(), "Location") == 0) location = value;
      }
    }
    if (location.empty()) {
      if (auto submit = response && response->status == 200 ? selfSubmittingForm(response->body) : std::nullopt;
          submit && hops < 5) {
        self->load(submit->action, hops + 1, platform::formQuery(submit->fields));
        return;
      }
      std::lock_guard lock(self->mutex_);
      // Names the address as it was asked for, before resolve() replaced the origin. Without a
      // response the entry starts with "failed" instead of a status.
      self->pages_.push_back((response ? std::to_string(response->status) : std::string("failed")) + " " + url);
      return;
    }
    if ((location.rfind("http://", 0) == 0 || location.rfind("https://", 0) == 0) && hops < 5) {
      self->load(location, hops + 1);
      return;
    }
    {
      std::lock_guard lock(self->mutex_);
      self->handed_.push_back(location);
    }
    // The game's hook runs later on the main loop, so handedToGame() can list an address the game
    // has not handled yet. An address that does not parse is listed but not delivered.
    platform::RunLoop::main().post([location] {
      if (auto parsed = platform::Url::parse(location)) {
        ZorvanSDK::sceneOpenUrl({platform::OpenURLContext{*parsed, std::nullopt}});
      }
    });
  });
}

std::vector<std::string> BrowserUrlOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::vector<std::string> BrowserUrlOpener::handedToGame() const {
  std::lock_guard lock(mutex_);
  return handed_;
}

std::vector<std::string> BrowserUrlOpener::pages() const {
  std::lock_guard lock(mutex_);
  return pages_;
}

void BrowserUrlOpener::setFollows(bool follows) {
  std::lock_guard lock(mutex_);
  follows_ = follows;
}

}  // namespace zorvan::testing
