#include "platform/firebase/FirebaseAuthClient.h"

#include "platform/json/BoundedJson.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Executor.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {

namespace {

// A token this close to its expiry is refreshed before it is handed out.
constexpr double kRefreshMargin = 300;
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

Error authError(const std::string& code) {
  return Error(FirebaseAuthClient::kErrorDomain, 17999, Value{{kLocalizedDescriptionKey, code}});
}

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
std::string serverCode(const Value& body) {
  auto error = body.find("error");
  if (error == body.end() || !error->is_object()) return "INTERNAL_ERROR";
  std::string message = error->value("message", std::string("INTERNAL_ERROR"));
  return message.substr(0, message.find(" : "));
}

}  // namespace

FirebaseAuthClient::FirebaseAuthClient(Options options, std::shared_ptr<HttpClient> http)
    : options_(std::move(options)), http_(std::move(http)) {}

std::optional<FirebaseUser> FirebaseAuthClient::user() const {
  std::lock_guard lock(mutex_);
  return user_;
}

void FirebaseAuthClient::signInAnonymously(Completion completion) { currentUser(false, std::move(completion)); }

void FirebaseAuthClient::currentUser(bool forceRefresh, Completion completion) {
  Step step = Step::none;
  std::string refreshToken;
  std::optional<FirebaseUser> ready;
  {
    std::lock_guard lock(mutex_);
    if (busy_) {
      waiting_.push_back(std::move(completion));
      return;
    }
    if (!user_) {
      step = Step::signUp;
    } else if (forceRefresh || user_->expiresAt - clock()->secondsSince1970() < kRefreshMargin) {
      step = Step::refresh;
      refreshToken = user_->refreshToken;
    } else {
      ready = user_;
    }
    if (step != Step::none) {
      busy_ = true;
      waiting_.push_back(std::move(completion));
    }
  }
  if (ready) {
    // Never on the caller's thread, as a network answer would not be.
    globalExecutor().post([completion = std::move(completion), ready] { completion(ready, std::nullopt); });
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
    request.body = "grant_type=refresh_token&refresh_token=" + percentEncode(refreshToken);
  }
  auto http = http_ ? http_ : httpClient();
  http->send(std::move(request), [weakSelf = weak_from_this(), step](HttpResult result) {
    if (auto self = weakSelf.lock()) self->finish(step, result);
  });
}

void FirebaseAuthClient::finish(Step step, const HttpResult& result) {
  if (const auto* failure = std::get_if<HttpFailure>(&result)) {
    answer(std::nullopt, Error(kErrorDomain, 17020, Value{{kLocalizedDescriptionKey, failure->description}}));
    return;
  }
  const auto& response = std::get<HttpResponse>(result);
  auto body = parseJson(response.body, nullptr, kMaxAnswerBytes);
  if (!body || !body->is_object()) {
    answer(std::nullopt, authError("the answer is no JSON object"));
    return;
  }
  if (response.status != 200) {
    const std::string code = serverCode(*body);
    if (step == Step::refresh) {
      // The refresh token is no longer good: the anonymous user is gone, sign up afresh.
      {
        std::lock_guard lock(mutex_);
        user_.reset();
      }
      start(Step::signUp, {});
      return;
    }
    answer(std::nullopt, authError(code));
    return;
  }
  FirebaseUser user;
  const bool signUp = step == Step::signUp;
  user.idToken = body->value(signUp ? "idToken" : "id_token", std::string());
  user.refreshToken = body->value(signUp ? "refreshToken" : "refresh_token", std::string());
  user.uid = body->value(signUp ? "localId" : "user_id", std::string());
  user.expiresAt = clock()->secondsSince1970() + expiresIn(*body, signUp ? "expiresIn" : "expires_in");
  if (user.idToken.empty() || user.refreshToken.empty()) {
    answer(std::nullopt, authError("the answer carries no token"));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    user_ = user;
  }
  answer(user, std::nullopt);
}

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
