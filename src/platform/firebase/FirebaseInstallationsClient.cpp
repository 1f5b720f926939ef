/*
 * Registers the installation or renews its auth token, and gives the result to the callers that
 * are waiting. The first caller sets busy_ and posts proceed(), which loads the kept record and
 * either answers from it or calls send(). finish() turns the response into a full record, keep()
 * stores it in memory and on disk, and answer() clears busy_ and calls the queue. There is no
 * retry or back-off here: a failure goes straight to the callers, and only a refused renewal leads
 * to a second request. mutex_ guards the changing state and is not held during storage, network or
 * completions.
 */
#include "platform/firebase/FirebaseInstallationsClient.h"

#include <cctype>
#include <charconv>

#include "platform/defaults/UserDefaults.h"
#include "platform/firebase/FirebaseInstallation.h"
#include "platform/firebase/FirebaseOptions.h"
#include "platform/firebase/GoogleErrorMessage.h"
#include "platform/json/BoundedJson.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Executor.h"
#include "platform/secure/SecureStore.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {
namespace {

// A token with less life left than this is replaced before it is handed out.
constexpr double kRefreshMargin = 3600;
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
constexpr std::size_t kMaxKeptBytes = 16 * 1024;

Error installationsError(std::int64_t code, const std::string& description) {
  return Error(FirebaseInstallationsClient::kErrorDomain, code, Value{{kLocalizedDescriptionKey, description}});
}

std::string textOf(const Value& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// 22 base64url characters; a kept text that is not one was not written here.
bool looksLikeFid(const std::string& text) {
  if (text.size() != 22) return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  }
  return true;
}

// The seconds of a duration text such as "604800s"; none when it is not one.
std::optional<double> durationSeconds(const std::string& text) {
  // The shortest valid text has one digit and the "s".
  if (text.size() < 2 || text.back() != 's') return std::nullopt;
  double seconds = 0;
  const char* end = text.data() + text.size() - 1;
  auto [at, problem] = std::from_chars(text.data(), end, seconds);
  // The number must fill the text up to the final "s": "604800s" gives 604800, while "60ms" stops
  // at the "m" and gives none. The negated comparison refuses zero, negative values and NaN alike.
  if (problem != std::errc() || at != end || !(seconds > 0)) return std::nullopt;
  return seconds;
}

// The auth token of an answer, {"token","expiresIn"}; none when either is missing.
std::optional<std::pair<std::string, double>> authTokenOf(const Value& token) {
  if (!token.is_object()) return std::nullopt;
  const std::string text = textOf(token, "token");
  const auto lifetime = durationSeconds(textOf(token, "expiresIn"));
  if (text.empty() || !lifetime) return std::nullopt;
  // The lifetime is made absolute, so that it still holds after a restart: "604800s" received at
  // 1000 is kept as 605800.
  return std::pair(text, clock()->secondsSince1970() + *lifetime);
}

}  // namespace

FirebaseInstallationsClient::FirebaseInstallationsClient(FirebaseInstallationsOptions options,
                                                         std::shared_ptr<HttpClient> http)
    : options_(std::move(options)), http_(std::move(http)) {}

// Joining the queue and testing busy_ happen under one lock, so a completion is either served by
// the request under way or starts its own.
void FirebaseInstallationsClient::installation(Completion completion) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(completion));
    if (busy_) return;
    busy_ = true;
  }
  // The kept installation is read from disk, and nothing is answered on the caller's thread.
  globalExecutor().post([weakSelf = weak_from_this()] {
    if (auto self = weakSelf.lock()) self->proceed();
  });
}

// Storage is read unlocked and the results are published together at the end. An entry that is
// missing, too large, no JSON object or incomplete leaves no kept record, and proceed() then
// registers.
void FirebaseInstallationsClient::load() {
  {
    std::lock_guard lock(mutex_);
    if (loaded_) return;
  }
  auto store = options_.secureStore ? options_.secureStore : standardSecureStore();
  auto defaults = options_.defaults ? options_.defaults : standardUserDefaults();
  // The fid this device made for itself: the push sender knows it by it too.
  std::string proposed = firebaseInstallationId(*defaults);
  std::optional<Kept> kept;
  if (auto content = store->read(kEntry); content && content->size() <= kMaxKeptBytes) {
    if (auto value = parseJson(*content); value && value->is_object()) {
      Kept read{textOf(*value, "fid"), textOf(*value, "refreshToken"), textOf(*value, "authToken")};
      if (auto expiry = value->find("expiresAt"); expiry != value->end() && expiry->is_number()) {
        read.expiresAt = expiry->get<double>();
      }
      // Only the fid and the refresh token are required. Without an auth token, or with the expiry
      // left at 0, the record is still good: proceed() renews the token with it.
      if (looksLikeFid(read.fid) && !read.refreshToken.empty()) kept = std::move(read);
    }
  }
  std::lock_guard lock(mutex_);
  store_ = std::move(store);
  proposedFid_ = std::move(proposed);
  if (!kept_) kept_ = std::move(kept);
  // Masks the tokens just read from disk before loaded_ is set and before a request can carry
  // them.
  maskLocked();
  loaded_ = true;
}

void FirebaseInstallationsClient::proceed() {
  load();
  std::optional<Kept> kept;
  {
    std::lock_guard lock(mutex_);
    kept = kept_;
  }
  // Exactly 3600 seconds left is not enough: the token is renewed, and handed out only with more
  // than that.
  if (kept && !kept->authToken.empty() && kept->expiresAt - clock()->secondsSince1970() > kRefreshMargin) {
    answer(kept, std::nullopt);
    return;
  }
  send(kept ? Step::generate : Step::create, kept);
}

// For Step::generate the caller must pass a record, since it is dereferenced below; for
// Step::create it is not looked at, and the fid proposed by load() is sent.
void FirebaseInstallationsClient::send(Step step, const std::optional<Kept>& kept) {
  const std::string project = projectNumberOfAppId(options_.appId).value_or(options_.projectId);
  std::string installations = options_.baseUrl + "v1/projects/" + percentEncode(project) + "/installations";
  HttpRequest request;
  request.method = "POST";
  request.headers = {{"Content-Type", "application/json"},
                     {"Accept", "application/json"},
                     {"x-goog-api-key", options_.apiKey}};
  if (!options_.bundleId.empty()) request.headers.emplace_back("X-Ios-Bundle-Identifier", options_.bundleId);
  Kept sent;
  if (step == Step::create) {
    {
      std::lock_guard lock(mutex_);
      sent.fid = proposedFid_;
    }
    request.url = installations;
    request.body = Value{{"fid", sent.fid},
                         {"authVersion", "FIS_v2"},
                         {"appId", options_.appId},
                         {"sdkVersion", kSdkVersion}}
                       .dump();
  } else {
    // The record used for the request travels through the callback to finish(), which needs it
    // because the answer to a renewal is read for the token alone.
    sent = *kept;
    request.url = installations + "/" + percentEncode(sent.fid) + "/authTokens:generate";
    // The refresh token authorizes the renewal, whereas a registration has none yet and goes out
    // with the API key only.
    request.headers.emplace_back("Authorization", "FIS_v2 " + sent.refreshToken);
    request.body = Value{{"installation", {{"sdkVersion", kSdkVersion}, {"appId", options_.appId}}}}.dump();
  }
  request.acceptableContentTypes = {"application/json"};
  auto http = http_ ? http_ : httpClient();
  http->send(std::move(request), [weakSelf = weak_from_this(), step, sent](HttpResult result) {
    if (auto self = weakSelf.lock()) self->finish(step, sent, result);
  });
}

void FirebaseInstallationsClient::finish(Step step, const Kept& sent, const HttpResult& result) {
  if (const auto* failure = std::get_if<HttpFailure>(&result)) {
    answer(std::nullopt, installationsError(kErrorServer, failure->description));
    return;
  }
  const auto& response = std::get<HttpResponse>(result);
  if (step == Step::generate && (response.status == 401 || response.status == 404)) {
    // The service no longer knows the installation: a new one takes its place.
    forget();
    // The branch is taken only for Step::generate, so a 401 or 404 to this registration is
    // reported as an error and cannot loop.
    send(Step::create, std::nullopt);
    return;
  }
  if (response.status != 200) {
    answer(std::nullopt, installationsError(kErrorServer, googleErrorMessage(response)));
    return;
  }
  auto body = parseJson(response.body, nullptr, kMaxAnswerBytes);
  if (!body || !body->is_object()) {
    answer(std::nullopt, installationsError(kErrorInvalidAnswer, "the answer is no JSON object"));
    return;
  }
  // Starting from what was sent keeps the fid and refresh token through a renewal; a registration
  // overwrites both.
  Kept installation = sent;
  std::optional<std::pair<std::string, double>> token;
  if (step == Step::create) {
    // The service may answer another fid than the one sent: its own is the installation's.
    installation.fid = textOf(*body, "fid");
    installation.refreshToken = textOf(*body, "refreshToken");
    if (auto it = body->find("authToken"); it != body->end()) token = authTokenOf(*it);
  } else {
    // A renewal answers the token object itself, while a registration nests it under "authToken".
    token = authTokenOf(*body);
  }
  // An incomplete answer is refused as a whole before keep(), so the record held so far stays as
  // it was.
  if (installation.fid.empty() || installation.refreshToken.empty() || !token) {
    answer(std::nullopt, installationsError(kErrorInvalidAnswer, "the answer misses the installation or its token"));
    return;
  }
  installation.authToken = token->first;
  installation.expiresAt = token->second;
  keep(installation);
}

// Updates the memory and the mask under one lock, then writes to disk, and answers the callers
// from the write's completion. The names written here must match those load() reads, or the next
// launch registers anew.
void FirebaseInstallationsClient::keep(const Kept& installation) {
  std::shared_ptr<SecureStore> store;
  {
    std::lock_guard lock(mutex_);
    kept_ = installation;
    maskLocked();
    store = store_;
  }
  const std::string content = Value{{"fid", installation.fid},
                                    {"refreshToken", installation.refreshToken},
                                    {"authToken", installation.authToken},
                                    {"expiresAt", installation.expiresAt}}
                                  .dump();
  // What the service knows this installation by is only used once the next launch can find it.
  store->write(kEntry, content, [weakSelf = weak_from_this(), installation](bool) {
    if (auto self = weakSelf.lock()) self->answer(installation, std::nullopt);
  });
}

// masked_ is left alone, so the dropped tokens stay masked until keep() brings a new record. The
// store comes from load(), which must have run.
void FirebaseInstallationsClient::forget() {
  std::shared_ptr<SecureStore> store;
  {
    std::lock_guard lock(mutex_);
    kept_.reset();
    store = store_;
  }
  store->remove(kEntry);
}

void FirebaseInstallationsClient::maskLocked() {
  // The new tokens are masked before the old ones stop being.
  auto masked = kept_ ? std::make_unique<SecretValues::Scope>(std::vector<std::string>{kept_->refreshToken, kept_->authToken})
                      : nullptr;
  masked_ = std::move(masked);
}

// Every path has to end here, because busy_ is cleared nowhere else. The completions run after the
// lock is released, so one may call installation() again without a deadlock.
void FirebaseInstallationsClient::answer(const std::optional<Kept>& installation, const std::optional<Error>& error) {
  std::vector<Completion> waiting;
  {
    std::lock_guard lock(mutex_);
    busy_ = false;
    waiting.swap(waiting_);
  }
  std::optional<FirebaseInstallationAuth> auth;
  // Callers get only the fid and the auth token; the refresh token and the expiry stay inside the
  // client. On an error auth remains empty.
  if (installation) auth = FirebaseInstallationAuth{installation->fid, installation->authToken};
  for (const auto& completion : waiting) {
    if (completion) completion(auth, error);
  }
}

}  // namespace zorvan::platform
