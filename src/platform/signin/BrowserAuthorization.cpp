/*
 * Carries one browser attempt per client from start(), which records it in pending_ and posts the
 * opening of its page, to handleRedirect(), which matches a returned URL to it. Whatever ends the
 * attempt first must win it through take(), which empties pending_ under the lock, so the
 * completion runs once. Completions run with no lock held and may call back into the client. A
 * second, process-wide lock guards the record of which client started last.
 */
#include "platform/signin/BrowserAuthorization.h"

#include "platform/application/UrlOpener.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan::platform {
namespace {

// The client whose attempt is open in the browser, process-wide.
struct OpenAttempt {
  std::mutex mutex;
  // Weak, so the record keeps no client alive; one that is gone has already ended its attempt in
  // its destructor.
  std::weak_ptr<BrowserAuthorization> owner;
};

OpenAttempt& openAttempt() {
  // Never deleted, so the mutex stays usable for calls made while static objects are destroyed at
  // exit.
  static auto* open = new OpenAttempt;
  return *open;
}

}  // namespace

BrowserAuthorization::BrowserAuthorization(std::string errorDomain) : BrowserAuthorization(std::move(errorDomain), {}) {}

BrowserAuthorization::BrowserAuthorization(std::string errorDomain, Options options)
    : errorDomain_(std::move(errorDomain)), options_(options) {}

// The client that owned the attempt is going away: the caller still hears how it ended.
BrowserAuthorization::~BrowserAuthorization() { end(kCancelled, "cancelled: the sign-in client was shut down"); }

void BrowserAuthorization::end(std::int64_t code, const char* description) {
  if (auto ended = take(); ended && ended->completion) {
    ended->completion(std::nullopt, OAuthError{errorDomain_, code, description});
  }
}

void BrowserAuthorization::replace() { end(kReplaced, "cancelled: a new sign-in replaced it"); }

void BrowserAuthorization::endOpenAttempt() {
  // Declared outside the locked block: the replaced attempt's completion, and the client's
  // destructor if this is the last reference, run after the mutex is released.
  std::shared_ptr<BrowserAuthorization> previous;
  {
    auto& open = openAttempt();
    std::lock_guard lock(open.mutex);
    previous = open.owner.lock();
    open.owner.reset();
  }
  if (previous) previous->replace();
}

void BrowserAuthorization::start(const std::string& redirectUri, const std::string& address, const std::string& state,
                                 Completion completion) {
  std::shared_ptr<BrowserAuthorization> previous;
  {
    auto& open = openAttempt();
    std::lock_guard lock(open.mutex);
    previous = open.owner.lock();
    // The client must be owned by a shared_ptr. Otherwise this reference is empty, later attempts
    // could not find this one, and the posted task below would return without opening the page.
    open.owner = weak_from_this();
  }
  if (previous && previous.get() != this) previous->replace();
  replace();
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    // The id lets the posted task recognise its own attempt. If attempt 1 is replaced by attempt 2
    // before its page fails to open, take(1) finds id 2 and leaves the new attempt alone.
    id = nextId_++;
    pending_ = Attempt{redirectUri, state, std::move(completion), id};
  }
  RunLoop::main().post([weakSelf = weak_from_this(), address, id] {
    auto self = weakSelf.lock();
    if (!self || urlOpener()->open(address)) return;
    if (auto attempt = self->take(id); attempt && attempt->completion) {
      attempt->completion(std::nullopt,
                          OAuthError{self->errorDomain_, kPageNotOpened, "the sign-in page could not be opened"});
    }
  });
}

std::optional<BrowserAuthorization::Attempt> BrowserAuthorization::take(std::optional<std::uint64_t> id) {
  std::lock_guard lock(mutex_);
  if (!pending_ || (id && pending_->id != *id)) return std::nullopt;
  // The exchange leaves pending_ empty. Merely moving out of the optional would leave it engaged,
  // and a second caller would take the attempt again.
  return std::exchange(pending_, std::nullopt);
}

bool BrowserAuthorization::handleRedirect(const std::string& url) {
  std::string expectedState;
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    if (!pending_ || addressPart(url) != addressPart(pending_->redirectUri)) return false;
    expectedState = pending_->state;
    id = pending_->id;
  }
  auto parameters = redirectParameters(url, options_.parameters);
  const auto state = parameters.find("state");
  bool ours = state != parameters.end() && state->second == expectedState;
  if (!ours && isErrorAnswer(parameters)) {
    using ErrorState = Options::ErrorState;
    ours = options_.errorState == ErrorState::anything ||
           (options_.errorState == ErrorState::mayBeMissing && state == parameters.end());
  }
  if (!ours) {
    // Neither the URL nor its values go into the line: a forged one may carry anything.
    logSink()->write(LogLevel::error,
                     "Zorvan error: sign-in redirect ignored: it does not carry the state of the sign-in under way");
    return true;
  }
  // The lock was free while the parameters were read, so the attempt may have ended or been
  // replaced; the id keeps this redirect from ending a newer one.
  auto attempt = take(id);
  if (!attempt) return true;
  if (attempt->completion) attempt->completion(parameters, std::nullopt);
  return true;
}

bool BrowserAuthorization::isErrorAnswer(const Parameters& parameters) const {
  for (const auto& name : options_.errorNames) {
    if (parameters.count(name) > 0) return true;
  }
  return false;
}

void BrowserAuthorization::cancel() { end(kCancelled, "cancelled: the sign-in was ended"); }

bool BrowserAuthorization::isPending() const {
  std::lock_guard lock(mutex_);
  return pending_.has_value();
}

}  // namespace zorvan::platform
