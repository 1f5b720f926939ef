/*
 * Obtains an anonymous user's tokens over HTTP and hands them to the callers that are waiting. The
 * first caller sets busy_ and starts a chain on the executor: proceed() loads the kept user and
 * picks a step, attempt() waits out any back-off, start() sends, and finish() sorts the result
 * into a retry, a new sign-up, an error or signedIn(). The chain closes in answer(), which clears
 * busy_ and calls everyone queued meanwhile. mutex_ guards the changing state and is released
 * before storage, network or completions are used. Callbacks hold weak references, so a pending
 * one does not keep the client alive.
 */
#include "platform/firebase/FirebaseAuthClient.h"

#include <algorithm>

#include "platform/application/Application.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/BoundedJson.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/RunLoop.h"
#include "platform/secure/SecureStore.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {

namespace {

// A token this close to its expiry is refreshed before it is handed out.
constexpr double kRefreshMargin = 300;
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
// A kept refresh token longer than this is not the service's: the user is signed up afresh.
constexpr std::size_t kMaxRefreshTokenBytes = 8 * 1024;

constexpr std::int64_t kNetworkError = 17020;
constexpr std::int64_t kInternalError = 17999;

Error authError(std::int64_t code, const std::string& description) {
  return Error(FirebaseAuthClient::kErrorDomain, code, Value{{kLocalizedDescriptionKey, description}});
}

// A missing lifetime counts as an hour, while one that is present but unreadable counts as 0: the
// token is then already due, and the next currentUser() refreshes it. The text "3600" and the
// number 3600 give the same result.
double expiresIn(const Value& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return 3600;
  if (it->is_string()) {
    try {
      return std::stod(it->get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return it->is_number() ? it->get<double>() : 0;
}

// The service's code: the message up to " : ".
std::string serverCode(const std::optional<Value>& body) {
  if (!body || !body->is_object()) return "INTERNAL_ERROR";
  auto error = body->find("error");
  if (error == body->end() || !error->is_object()) return "INTERNAL_ERROR";
  auto message = error->find("message");
  if (message == error->end() || !message->is_string()) return "INTERNAL_ERROR";
  const std::string text = message->get<std::string>();
  // Without the separator find() gives npos, and the whole message is the code.
  return text.substr(0, text.find(" : "));
}

// The refusals after which the refresh token is no good for ever: the user is gone.
bool endsTheUser(const std::string& code) {
  return code == "TOKEN_EXPIRED" || code == "USER_DISABLED" || code == "USER_NOT_FOUND" || code == "INVALID_REFRESH_TOKEN";
}

std::string textAt(const Value& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

FirebaseAuthClient::FirebaseAuthClient(Options options, std::shared_ptr<HttpClient> http)
    : options_(std::move(options)), http_(std::move(http)) {}

std::optional<FirebaseUser> FirebaseAuthClient::user() const {
  std::lock_guard lock(mutex_);
  return user_;
}

void FirebaseAuthClient::signInAnonymously(Completion completion) { currentUser(false, std::move(completion)); }

// Queues the completion before looking at busy_, under one lock, so that a caller either joins the
// request under way or starts a new one, and cannot slip in between answer() emptying the queue
// and the flag being cleared.
void FirebaseAuthClient::currentUser(bool forceRefresh, Completion completion) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(completion));
    if (busy_) return;
    busy_ = true;
  }
  // The kept user is read from disk, and nothing is ever answered on the caller's thread.
  globalExecutor().post([weakSelf = weak_from_this(), forceRefresh] {
    if (auto self = weakSelf.lock()) self->proceed(forceRefresh);
  });
}

// Reads storage without the lock, so user() is not held up by the disk, then publishes everything
// in one locked step. The kept user has no ID token, which makes proceed() choose a refresh.
void FirebaseAuthClient::load() {
  {
    std::lock_guard lock(mutex_);
    if (loaded_) return;
  }
  auto store = options_.secureStore ? options_.secureStore : standardSecureStore();
  auto defaults = options_.defaults ? options_.defaults : standardUserDefaults();
  std::string bundleIdentifier = options_.bundleIdentifier.value_or("");
  if (!options_.bundleIdentifier) {
    if (auto application = Application::current()) bundleIdentifier = application->bundleIdentifier().value_or("");
  }
  std::optional<FirebaseUser> kept;
  auto refreshToken = store->read(kRefreshTokenEntry);
  if (refreshToken && !refreshToken->empty() && refreshToken->size() <= kMaxRefreshTokenBytes) {
    kept = FirebaseUser{};
    kept->refreshToken = *refreshToken;
    if (auto uid = defaults->object(kUidKey); uid && uid->is_string()) kept->uid = uid->get<std::string>();
  }
  std::lock_guard lock(mutex_);
  secureStore_ = std::move(store);
  defaults_ = std::move(defaults);
  bundleIdentifier_ = std::move(bundleIdentifier);
  if (!user_) user_ = std::move(kept);
  loaded_ = true;
}

void FirebaseAuthClient::proceed(bool forceRefresh) {
  load();
  std::optional<Step> step;
  std::optional<FirebaseUser> ready;
  {
    std::lock_guard lock(mutex_);
    // A configured count below one is taken as one: a single request without a retry.
    attemptsLeft_ = std::max(1, options_.retry.attempts);
    if (!user_) {
      step = Step::signUp;
    } else if (forceRefresh || user_->idToken.empty() || user_->expiresAt - clock()->secondsSince1970() < kRefreshMargin) {
      step = Step::refresh;
    } else {
      ready = user_;
    }
  }
  if (step) {
    attempt(*step);
  } else {
    answer(ready, std::nullopt);
  }
}

// Runs for first tries, for retries and again after each wait, so the refresh token and notBefore_
// are read anew every time and a stale value is not carried across a delay.
void FirebaseAuthClient::attempt(Step step) {
  std::string refreshToken;
  Duration wait{0};
  {
    std::lock_guard lock(mutex_);
    const auto now = clock()->now();
    if (now < notBefore_) wait = notBefore_ - now;
    if (step == Step::refresh && user_) refreshToken = user_->refreshToken;
  }
  // With no refresh token to send, a refresh could not succeed, so the step becomes a sign-up.
  if (step == Step::refresh && refreshToken.empty()) step = Step::signUp;
  if (wait > Duration::zero()) {
    // The main queue keeps the time (the game's clock); the request itself is made elsewhere.
    RunLoop::main().postAfter(wait, [weakSelf = weak_from_this(), step] {
      globalExecutor().post([weakSelf, step] {
        if (auto self = weakSelf.lock()) self->attempt(step);
      });
    });
    return;
  }
  start(step, refreshToken);
}

void FirebaseAuthClient::start(Step step, const std::string& refreshToken) {
  HttpRequest request;
  request.method = "POST";
  if (step == Step::signUp) {
    request.url = options_.identityToolkitUrl + "v1/accounts:signUp?key=" + percentEncode(options_.apiKey);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"returnSecureToken":true})";
  } else {
    request.url = options_.secureTokenUrl + "v1/token?key=" + percentEncode(options_.apiKey);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // The token goes into a form body, where a bare "&" or "+" would change its meaning, hence the
    // encoding.
    request.body = "grant_type=refresh_token&refresh_token=" + percentEncode(refreshToken);
  }
  {
    std::lock_guard lock(mutex_);
    // load() fills this in, so proceed() has to have run before a request is built.
    if (!bundleIdentifier_.empty()) request.headers.emplace_back("X-Ios-Bundle-Identifier", bundleIdentifier_);
  }
  auto http = http_ ? http_ : httpClient();
  http->send(std::move(request), [weakSelf = weak_from_this(), step](HttpResult result) {
    if (auto self = weakSelf.lock()) self->finish(step, result);
  });
}

// The order of the checks matters: transient statuses are tested before the refusals that end the
// user, so a 503 or a 429 leads to a retry and does not discard the account, whatever code its
// body carries.
void FirebaseAuthClient::finish(Step step, const HttpResult& result) {
  if (const auto* failure = std::get_if<HttpFailure>(&result)) {
    retryLater(step, authError(kNetworkError, failure->description), "no answer");
    return;
  }
  const auto& response = std::get<HttpResponse>(result);
  auto body = parseJson(response.body, nullptr, kMaxAnswerBytes);
  if (response.status != 200) {
    const std::string code = serverCode(body);
    if (response.status >= 500 || response.status == 429 || code == "TOO_MANY_ATTEMPTS_TRY_LATER") {
      retryLater(step, authError(kInternalError, code), "HTTP status " + std::to_string(response.status));
    } else if (step == Step::refresh && response.status >= 400 && endsTheUser(code)) {
      // The anonymous user is gone for good: a new one takes its place.
      forget();
      // attemptsLeft_ is not reset, so the sign-up shares what the refresh left over. user_ was
      // emptied first, so the uid of the lost user cannot be carried into the new one in finish().
      attempt(Step::signUp);
    } else {
      answer(std::nullopt, authError(kInternalError, code));
    }
    return;
  }
  if (!body || !body->is_object()) {
    answer(std::nullopt, authError(kInternalError, "the answer is no JSON object"));
    return;
  }
  const bool signUp = step == Step::signUp;
  FirebaseUser user;
  // The two endpoints name the same fields differently: camel case for the sign-up, snake case for
  // the refresh.
  user.idToken = textAt(*body, signUp ? "idToken" : "id_token");
  user.refreshToken = textAt(*body, signUp ? "refreshToken" : "refresh_token");
  user.uid = textAt(*body, signUp ? "localId" : "user_id");
  // The lifetime becomes a point on the local clock: an answer of "3600" at 1000 expires at 4600,
  // and is due for refresh once the clock is past 4300.
  user.expiresAt = clock()->secondsSince1970() + expiresIn(*body, signUp ? "expiresIn" : "expires_in");
  // load() ignores a refresh token above this size, so accepting one here would lose the user at
  // the next launch.
  if (user.idToken.empty() || user.refreshToken.empty() || user.refreshToken.size() > kMaxRefreshTokenBytes) {
    answer(std::nullopt, authError(kInternalError, "the answer carries no usable token"));
    return;
  }
  bool newRefreshToken = signUp;
  {
    std::lock_guard lock(mutex_);
    // A refresh answer without a user id keeps the uid already known.
    if (user_ && user.uid.empty()) user.uid = user_->uid;
    // An unchanged refresh token needs no new write to the secure store.
    newRefreshToken = newRefreshToken || !user_ || user_->refreshToken != user.refreshToken;
  }
  signedIn(user, newRefreshToken);
}

void FirebaseAuthClient::retryLater(Step step, const Error& error, const std::string& why) {
  bool again;
  Duration delay;
  {
    std::lock_guard lock(mutex_);
    // With the default settings, five failures in a row set waits of 1, 2, 4, 8 and 16 seconds.
    // The first four precede retries; the fifth holds back the next request, whose own failures go
    // on with 32 and then 60, the cap.
    delay_ = delay_ == Duration::zero() ? options_.retry.firstDelay : std::min(delay_ * 2, options_.retry.maximumDelay);
    delay = delay_;
    notBefore_ = clock()->now() + delay_;
    again = --attemptsLeft_ > 0;
  }
  // The server's own text stays out of the log: it may quote what it refused.
  logSink()->write(LogLevel::error, std::string("Zorvan error: Firebase Authentication ") +
                                        (step == Step::signUp ? "sign-up" : "token refresh") + " failed (" + why + "); " +
                                        (again ? "trying again in " : "the next request waits ") +
                                        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()) +
                                        " ms");
  if (again) {
    // attempt() finds the notBefore_ set above and schedules itself, so this does not send at
    // once.
    attempt(step);
  } else {
    answer(std::nullopt, error);
  }
}

void FirebaseAuthClient::signedIn(const FirebaseUser& user, bool newRefreshToken) {
  std::shared_ptr<SecureStore> store;
  std::shared_ptr<UserDefaults> defaults;
  {
    std::lock_guard lock(mutex_);
    // From here user() shows the new user, although the waiting callers are answered only after
    // the steps below.
    user_ = user;
    delay_ = Duration::zero();
    notBefore_ = TimePoint{};
    store = secureStore_;
    defaults = defaults_;
  }
  if (auto kept = defaults->object(kUidKey); !kept || *kept != Value(user.uid)) defaults->set(kUidKey, user.uid);
  if (!newRefreshToken) {
    answer(user, std::nullopt);
    return;
  }
  // Whatever the database hears from this user is only sent once the next launch can find it.
  store->write(kRefreshTokenEntry, user.refreshToken, [weakSelf = weak_from_this(), user](bool) {
    if (auto self = weakSelf.lock()) self->answer(user, std::nullopt);
  });
}

// Drops the user in memory first, then on disk with the lock released. Both stores were set by
// load(), so it must have run.
void FirebaseAuthClient::forget() {
  std::shared_ptr<SecureStore> store;
  std::shared_ptr<UserDefaults> defaults;
  {
    std::lock_guard lock(mutex_);
    user_.reset();
    store = secureStore_;
    defaults = defaults_;
  }
  store->remove(kRefreshTokenEntry);
  defaults->remove(kUidKey);
}

// Each chain has to end here, or busy_ stays set and later callers wait without an answer. The
// queue is swapped out and the completions run unlocked, so one of them may call currentUser()
// again: it finds busy_ clear and starts a new request.
void FirebaseAuthClient::answer(const std::optional<FirebaseUser>& user, const std::optional<Error>& error) {
  std::vector<Completion> waiting;
  {
    std::lock_guard lock(mutex_);
    busy_ = false;
    waiting.swap(waiting_);
  }
  for (const auto& completion : waiting) {
    if (completion) completion(user, error);
  }
}

}  // namespace zorvan::platform
