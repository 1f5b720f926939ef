/*
 * Fetches named text values with an HTTP POST, holds them in memory and saves them to the user
 * defaults, from which the constructor restores them. A fetch runs in asynchronous steps:
 * fetchAndActivate checks the minimum interval and asks for an installation, send posts the
 * request, and finishFetch reads the answer and swaps the values in. The later steps hold the
 * client only weakly, so it must be owned by a shared_ptr. mutex_ guards the value maps, the ETag
 * and the fetch time; it is released before a completion runs, so a completion may call back into
 * the client.
 */
#include "platform/firebase/RemoteConfigClient.h"

#include <cctype>

#include "platform/firebase/FirebaseOptions.h"
#include "platform/firebase/GoogleErrorMessage.h"
#include "platform/json/BoundedJson.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {

namespace {

// A template holds at most a few thousand parameters; anything far beyond is not one.
constexpr std::size_t kMaxEntries = 20'000;
// 8 shifted left by 20 bits is 8,388,608 bytes, the limit handed to parseJson for the answer's
// body.
constexpr std::size_t kMaxAnswerBytes = 8u << 20;

Error fetchError(std::int64_t code, const std::string& description) {
  return Error(RemoteConfigClient::kErrorDomain, code, Value{{kLocalizedDescriptionKey, description}});
}

// HTTP header names ignore case, so "etag" answers a search for "ETag". Names of another length
// are skipped first, which keeps the index inside both strings. The first match wins.
std::optional<std::string> header(const HttpHeaders& headers, const std::string& name) {
  for (const auto& [key, value] : headers) {
    if (key.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i) same = std::tolower(key[i]) == std::tolower(name[i]);
    if (same) return value;
  }
  return std::nullopt;
}

}  // namespace

// What a fetch answer means for the values.
struct RemoteConfigClient::Answer {
  // Starts as failure, so an early return below that only sets the error already reports one.
  enum class Kind { update, noChange, failure } kind = Kind::failure;
  Values entries;
  std::string etag;
  std::string templateVersion;
  std::optional<Error> error;

  static Answer read(const HttpResult& result) {
    Answer answer;
    if (const auto* failure = std::get_if<HttpFailure>(&result)) {
      answer.error = fetchError(kErrorInternal, failure->description);
      return answer;
    }
    const auto& response = std::get<HttpResponse>(result);
    // Read ahead of the status checks because finishFetch stores a new tag after a 304 too.
    answer.etag = header(response.headers, "ETag").value_or("");
    if (response.status == 304) {
      answer.kind = Kind::noChange;
      return answer;
    }
    if (response.status == 429) {
      answer.error = fetchError(kErrorThrottled, googleErrorMessage(response));
      return answer;
    }
    if (response.status != 200) {
      answer.error = fetchError(kErrorInternal, googleErrorMessage(response));
      return answer;
    }
    auto body = parseJson(response.body, nullptr, kMaxAnswerBytes);
    if (!body || !body->is_object()) {
      answer.error = fetchError(kErrorInternal, "the fetch answer is no JSON object");
      return answer;
    }
    const std::string state = body->value("state", std::string());
    // A 200 answer can also say that nothing changed; it is then handled like a 304.
    if (state == "NO_CHANGE") {
      answer.kind = Kind::noChange;
      return answer;
    }
    // An update without entries: finishFetch replaces the active values with an empty map, and
    // configValue then returns an empty text for any key.
    if (state == "NO_TEMPLATE" || state == "EMPTY_CONFIG") {
      answer.kind = Kind::update;
      return answer;
    }
    auto entries = body->find("entries");
    // A missing state passes as long as entries are there: {"entries":{"a":"1"}} counts as an
    // update, while {} fails as "missing".
    if (state != "UPDATE" && !(state.empty() && entries != body->end())) {
      answer.error = fetchError(kErrorInternal, "the fetch answer's state is " + (state.empty() ? "missing" : state));
      return answer;
    }
    if (entries != body->end() && entries->is_object()) {
      // The whole answer is refused instead of being cut at the limit, which leaves the active
      // values untouched.
      if (entries->size() > kMaxEntries) {
        answer.error = fetchError(kErrorInternal, "the template holds too many parameters");
        return answer;
      }
      // Every value of a template is a text; anything else is no parameter value.
      for (auto it = entries->begin(); it != entries->end(); ++it) {
        if (it->is_string()) answer.entries.emplace(it.key(), it->get<std::string>());
      }
    }
    if (auto version = body->find("templateVersion"); version != body->end() && version->is_string()) {
      answer.templateVersion = version->get<std::string>();
    }
    answer.kind = Kind::update;
    return answer;
  }
};

// Restores what persistLocked wrote. active_ is set even when nothing was stored, because
// activateLocked and configValue dereference it without a null check. fetched_ stays null, so
// nothing is pending after a start.
RemoteConfigClient::RemoteConfigClient(std::optional<RemoteConfigOptions> options,
                                       std::shared_ptr<UserDefaults> defaults,
                                       std::shared_ptr<FirebaseInstallationsClient> installations,
                                       std::shared_ptr<HttpClient> http)
    : options_(std::move(options)),
      defaults_(std::move(defaults)),
      installations_(std::move(installations)),
      http_(std::move(http)) {
  auto values = std::make_shared<Values>();
  if (auto stored = defaults_->object(kStorageKey); stored && stored->is_object()) {
    if (auto active = stored->find("active"); active != stored->end() && active->is_object()) {
      for (auto it = active->begin(); it != active->end(); ++it) {
        if (it->is_string()) values->emplace(it.key(), it->get<std::string>());
      }
    }
    etag_ = stored->value("etag", std::string());
    templateVersion_ = stored->value("templateVersion", std::string());
    // Keeping this time makes the minimum interval span launches: a fetch made an hour before a
    // restart still counts against the default 12 hours.
    if (auto last = stored->find("lastFetch"); last != stored->end() && last->is_number()) lastFetch_ = last->get<double>();
  }
  active_ = std::move(values);
}

void RemoteConfigClient::setMinimumFetchInterval(Duration interval) {
  std::lock_guard lock(mutex_);
  minimumFetchInterval_ = interval;
}

HttpRequest RemoteConfigClient::fetchRequest(const RemoteConfigOptions& options,
                                             const FirebaseInstallationAuth& installation, const std::string& etag) {
  HttpRequest request;
  request.method = "POST";
  const std::string project = projectNumberOfAppId(options.appId).value_or(options.projectId);
  request.url = options.baseUrl + "v1/projects/" + percentEncode(project) + "/namespaces/firebase:fetch";
  // With a stored tag the server can answer 304 and send no values; without one, "*" is sent in
  // its place.
  request.headers = {{"Content-Type", "application/json"},
                     {"Accept", "application/json"},
                     {"X-Goog-Api-Key", options.apiKey},
                     {"X-Goog-Firebase-Installations-Auth", installation.authToken},
                     {"If-None-Match", etag.empty() ? "*" : etag}};
  if (!options.bundleId.empty()) request.headers.emplace_back("X-Ios-Bundle-Identifier", options.bundleId);
  Value body{{"appInstanceId", installation.fid},
             {"appInstanceIdToken", installation.authToken},
             {"appId", options.appId},
             {"sdkVersion", "zorvan"}};
  if (!options.bundleId.empty()) body["packageName"] = options.bundleId;
  if (!options.appVersion.empty()) body["appVersion"] = options.appVersion;
  if (!options.languageCode.empty()) body["languageCode"] = options.languageCode;
  if (!options.platformVersion.empty()) body["platformVersion"] = options.platformVersion;
  // The replace handler turns invalid UTF-8 in an option into U+FFFD, where the strict default
  // would throw.
  request.body = body.dump(-1, ' ', false, Value::error_handler_t::replace);
  request.acceptableContentTypes = {"application/json"};
  return request;
}

// Completes on the caller's thread when the client is not configured or the interval has not
// passed. Calls overlapping a running fetch send their own requests, since lastFetch_ moves only
// in finishFetch.
void RemoteConfigClient::fetchAndActivate(FetchCompletion completion) {
  if (!options_ || !installations_) {
    if (completion) completion(RemoteConfigFetchStatus::error, fetchError(kErrorInternal, "the Firebase app is not configured"));
    return;
  }
  std::string etag;
  {
    std::unique_lock lock(mutex_);
    const double now = clock()->secondsSince1970();
    // With the last fetch at 1,000,000 and now at 1,010,000 the age is 10,000 seconds, below the
    // default 43,200, so no request is sent. If the clock was set back, now lies before the last
    // fetch and the fetch goes ahead; otherwise the negative age would block it until the clock
    // caught up.
    if (lastFetch_ && now >= *lastFetch_ &&
        seconds(now - *lastFetch_) < minimumFetchInterval_) {
      activateLocked();
      lock.unlock();
      if (completion) completion(RemoteConfigFetchStatus::successUsingPreFetchedData, std::nullopt);
      return;
    }
    // Copied under the lock, so the callback can use the tag without taking it again.
    etag = etag_;
  }
  installations_->installation([weakSelf = weak_from_this(), etag, completion](
                                    const std::optional<FirebaseInstallationAuth>& installation,
                                    const std::optional<Error>& error) {
    // The client may be destroyed while the installation is being obtained; the completion still
    // runs, then with an error of its own instead of the installation's.
    auto self = weakSelf.lock();
    if (!self || !installation) {
      if (completion) {
        completion(RemoteConfigFetchStatus::error,
                   self ? error : fetchError(kErrorInternal, "the client is gone"));
      }
      return;
    }
    self->send(*installation, etag, completion);
  });
}

// Relies on the check in fetchAndActivate when it dereferences options_. Without an HTTP client
// from the constructor it uses the one httpClient() returns.
void RemoteConfigClient::send(const FirebaseInstallationAuth& installation, const std::string& etag,
                              FetchCompletion completion) {
  auto http = http_ ? http_ : httpClient();
  http->send(fetchRequest(*options_, installation, etag), [weakSelf = weak_from_this(), completion](HttpResult result) {
    auto self = weakSelf.lock();
    if (!self) {
      if (completion) completion(RemoteConfigFetchStatus::error, fetchError(kErrorInternal, "the client is gone"));
      return;
    }
    self->finishFetch(result, completion);
  });
}

// A failure returns before the tag and the fetch time are touched, so it does not start a new
// interval and the next call may fetch at once.
void RemoteConfigClient::finishFetch(const HttpResult& result, const FetchCompletion& completion) {
  Answer answer = Answer::read(result);
  if (answer.kind == Answer::Kind::failure) {
    // The active values stay as they are.
    if (completion) completion(RemoteConfigFetchStatus::error, answer.error);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (answer.kind == Answer::Kind::update) {
      fetched_ = std::make_shared<const Values>(std::move(answer.entries));
      templateVersion_ = answer.templateVersion;
    }
    if (!answer.etag.empty()) etag_ = answer.etag;
    // Set for an unchanged template as well, so that answer also restarts the minimum interval.
    lastFetch_ = clock()->secondsSince1970();
    // Must come before persistLocked, which writes active_ and would otherwise save the old
    // values.
    activateLocked();
    persistLocked();
  }
  if (completion) completion(RemoteConfigFetchStatus::successFetchedFromRemote, std::nullopt);
}

void RemoteConfigClient::activate(ActivateCompletion completion) {
  bool changed;
  {
    std::lock_guard lock(mutex_);
    changed = activateLocked();
    if (changed) persistLocked();
  }
  if (completion) completion(changed, std::nullopt);
}

// Needs mutex_ held. The maps are compared by content, before the move empties fetched_: {"a":"1"}
// fetched over {"a":"1"} swaps the pointer but returns false and leaves generation_ alone.
bool RemoteConfigClient::activateLocked() {
  if (!fetched_) return false;
  const bool changed = *fetched_ != *active_;
  active_ = std::move(fetched_);
  fetched_.reset();
  if (changed) generation_.fetch_add(1);
  return changed;
}

// Needs mutex_ held, so that values, tag and time are saved as one consistent state. lastFetch is
// left out until a fetch has succeeded, and the constructor then leaves lastFetch_ empty.
void RemoteConfigClient::persistLocked() const {
  Value active = Value::object();
  for (const auto& [key, value] : *active_) active[key] = value;
  Value state{{"active", std::move(active)}, {"etag", etag_}, {"templateVersion", templateVersion_}};
  if (lastFetch_) state["lastFetch"] = *lastFetch_;
  defaults_->set(kStorageKey, std::move(state));
}

// The lookup can run outside the lock because a published map is not modified, only replaced. A
// swap in the meantime leaves this reader on the old map, kept alive by its own pointer.
std::string RemoteConfigClient::configValue(const std::string& key) const {
  std::shared_ptr<const Values> values;
  {
    std::lock_guard lock(mutex_);
    values = active_;
  }
  auto it = values->find(key);
  return it == values->end() ? std::string() : it->second;
}

}  // namespace zorvan::platform
