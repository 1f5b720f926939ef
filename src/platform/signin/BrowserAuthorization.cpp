#include "platform/signin/BrowserAuthorization.h"

#include "platform/application/UrlOpener.h"
#include "platform/runtime/RunLoop.h"
#include "platform/signin/RedirectParameters.h"

namespace zorvan::platform {

BrowserAuthorization::BrowserAuthorization(std::string errorDomain) : errorDomain_(std::move(errorDomain)) {}

void BrowserAuthorization::start(const std::string& redirectUri, const std::string& address, const std::string& state,
                                 Completion completion) {
  std::optional<Attempt> replaced;
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    replaced = std::exchange(pending_, std::nullopt);
    id = nextId_++;
    pending_ = Attempt{redirectUri, state, std::move(completion), id};
  }
  if (replaced && replaced->completion) {
    replaced->completion(std::nullopt, OAuthError{errorDomain_, 3, "replaced by a new sign-in"});
  }
  RunLoop::main().post([weakSelf = weak_from_this(), address, id] {
    auto self = weakSelf.lock();
    if (!self || urlOpener()->open(address)) return;
    if (auto attempt = self->take(id); attempt && attempt->completion) {
      attempt->completion(std::nullopt, OAuthError{self->errorDomain_, 1, "the sign-in page could not be opened"});
    }
  });
}

std::optional<BrowserAuthorization::Attempt> BrowserAuthorization::take(std::optional<std::uint64_t> id) {
  std::lock_guard lock(mutex_);
  if (!pending_ || (id && pending_->id != *id)) return std::nullopt;
  return std::exchange(pending_, std::nullopt);
}

bool BrowserAuthorization::handleRedirect(const std::string& url) {
  {
    std::lock_guard lock(mutex_);
    if (!pending_ || addressPart(url) != addressPart(pending_->redirectUri)) return false;
  }
  auto attempt = take();
  if (!attempt) return false;
  auto parameters = redirectParameters(url);
  auto state = parameters.find("state");
  if (state == parameters.end() || state->second != attempt->state) {
    if (attempt->completion) {
      attempt->completion(std::nullopt, OAuthError{errorDomain_, 2, "the redirect's state is not the sign-in's"});
    }
    return true;
  }
  if (attempt->completion) attempt->completion(parameters, std::nullopt);
  return true;
}

void BrowserAuthorization::cancel() { take(); }

bool BrowserAuthorization::isPending() const {
  std::lock_guard lock(mutex_);
  return pending_.has_value();
}

}  // namespace zorvan::platform
