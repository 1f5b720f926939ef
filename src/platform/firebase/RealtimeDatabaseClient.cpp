/*
 * Talks to a realtime database in two ways: single writes as one HTTP request each, and
 * observation over a long-lived event stream. setValue and removeValue go through send, which
 * reports through the completion. observe starts an Observation, a worker that fetches a token,
 * opens the stream, feeds the events to its ObservedValue and reports values until it is stopped
 * or denied access. The mutex guards the list of observations; the changing state of an
 * Observation belongs to its own thread.
 */
#include "platform/firebase/RealtimeDatabaseClient.h"

#include "platform/eventstream/ReconnectBackoff.h"
#include "platform/eventstream/StreamWorker.h"
#include "platform/firebase/ObservedValue.h"
#include "platform/json/BoundedJson.h"
#include "platform/log/LogSink.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {

namespace {

constexpr std::size_t kMaxKeyBytes = 768;

Error databaseError(std::int64_t code, const std::string& description) {
  return Error(RealtimeDatabaseClient::kErrorDomain, code, Value{{kLocalizedDescriptionKey, description}});
}

// The "error" text of the database's refusals.
std::string refusalText(long status, const std::string& body) {
  auto parsed = parseJson(body, nullptr, 64 * 1024);
  // The type is tested before get, which would throw on another kind. A body that does not parse
  // or has no such text gives the status instead.
  if (parsed && parsed->is_object() && parsed->contains("error") && (*parsed)["error"].is_string()) {
    return (*parsed)["error"].get<std::string>();
  }
  return "HTTP status " + std::to_string(status);
}

void logLine(const std::string& line) { logSink()->write(LogLevel::error, line); }

}  // namespace

// One observed location: a thread that keeps the event stream open and reports its values.
class RealtimeDatabaseClient::Observation : public StreamWorker {
 public:
  Observation(std::string url, std::string location, StreamOptions options, TokenProvider tokens, ValueHandler handler)
      : url_(std::move(url)),
        location_(std::move(location)),
        options_(options),
        tokens_(std::move(tokens)),
        handler_(std::move(handler)),
        backoff_(options.backoff) {}

 private:
  // Makes the callback-style provider look like a plain call to work(). reply is copied into the
  // callback because a provider may answer after the lambda has returned. The provider's error is
  // dropped, so a failure shows as none.
  std::optional<std::string> token(bool force) {
    return await<std::string>([&](std::function<void(std::optional<std::string>)> reply) {
      tokens_(force, [reply](const std::optional<std::string>& t, const std::optional<Error>&) { reply(t); });
    });
  }

  // Waits before the stream is opened again; false once stopped. The wait grows while the stream
  // keeps ending soon after it opened; the log hears of a new reason and of each longer wait.
  bool reconnectAfter(const std::string& why, std::chrono::steady_clock::duration openFor) {
    if (openFor >= options_.backoff.healthy) lastWhy_.clear();  // a fresh start is logged again
    const auto wait = backoff_.after(openFor);
    // Waits of 1000, 2000 and 2000 ms for the same reason give two log lines: the third is no
    // longer than the last one logged.
    if (why != lastWhy_ || wait > lastLoggedWait_) {
      logLine("Zorvan error: the realtime database stream at " + location_ + " ended (" + why + "); opening it again in " +
              std::to_string(wait.count()) + " ms");
      lastWhy_ = why;
      lastLoggedWait_ = wait;
    }
    return pause(wait);
  }

  // One round of the loop is one attempt at a stream: token, connection, events, then a decision
  // on why it ended. The function returns for good on a stop or a denied access; other endings
  // lead to another round.
  void work() override {
    bool forceToken = false;
    while (!stopped()) {
      auto idToken = token(forceToken);
      // Forcing is spent on a single token request and has to be asked for again by a 401 or a
      // revocation.
      forceToken = false;
      if (!idToken) {
        // The empty duration says that the stream was open for no time at all.
        if (stopped() || !reconnectAfter("no ID token", {})) return;
        continue;
      }
      // observe builds url_ with an empty token, so it has no query yet and the token of this
      // round can be added here.
      auto connection = std::make_shared<EventStreamConnection>(EventStreamConnection::Options{
          url_ + "?auth=" + percentEncode(*idToken), {}, std::chrono::seconds(10), options_.maxEventBytes, options_.readTimeout});
      // The event callback notes in these variables why it cancelled the connection; the decision
      // is made after run has returned.
      bool cancelled = false, revoked = false;
      std::string refused;
      const auto openedAt = std::chrono::steady_clock::now();
      auto ended = run(connection, [&](const ServerSentEvent& event) {
        if (event.event == "cancel") {
          cancelled = true;
          connection->cancel();
          return;
        }
        if (event.event == "auth_revoked") {
          revoked = true;
          connection->cancel();
          return;
        }
        std::string problem;
        switch (value_.apply(event.event, event.data, &problem)) {
          case ObservedValue::Outcome::refused:
            // The value can no longer be trusted: a new stream starts again from a whole one.
            refused = problem;
            connection->cancel();
            return;
          case ObservedValue::Outcome::unchanged:
            // The first value is reported even when it changes nothing: at an empty location the
            // first put is null, equal to the initial null, and the observer has to hear that
            // nothing is there. Later repeats stay silent, such as the same whole value sent again
            // by a reopened stream.
            if (reported_) return;
            break;
          case ObservedValue::Outcome::ignored:
            return;
          case ObservedValue::Outcome::changed:
            break;
        }
        reported_ = true;
        handler_(value_.value(), std::nullopt);
      });
      if (!ended || stopped()) return;
      const EventStreamEnd& end = *ended;
      if (cancelled || end.status == 401 || end.status == 403) {
        // A second 401 in a row finds the flag set, reports the refusal and ends the observation.
        // A 403 or a "cancel" event gets no such try. The continue skips the backoff, so the fresh
        // token is used at once.
        if (end.status == 401 && !cancelled && !triedFreshToken_) {
          // The token may have expired between its refresh and the request: one fresh try.
          triedFreshToken_ = true;
          forceToken = true;
          continue;
        }
        handler_(std::nullopt, databaseError(kPermissionDenied, cancelled ? "Permission denied" : refusalText(end.status, end.body)));
        return;
      }
      // The stream ended for a reason other than denied access, so a later 401 may have its one
      // fresh try again.
      triedFreshToken_ = false;
      std::string why;
      // Reasons noted by the event callback go first, since in those cases the connection was
      // cancelled from this side and the end itself does not carry the cause.
      if (revoked) {
        forceToken = true;
        why = "the ID token was revoked";
      } else if (!refused.empty()) {
        why = "an event was refused: " + refused;
      } else if (end.failure) {
        why = *end.failure;
      } else if (end.status < 200 || end.status > 299) {
        why = "HTTP status " + std::to_string(end.status);
      } else {
        why = "closed by the server";
      }
      // The time runs from just before the stream was opened, so connecting counts towards it.
      if (!reconnectAfter(why, std::chrono::steady_clock::now() - openedAt)) return;
    }
  }

  const std::string url_;
  const std::string location_;
  const StreamOptions options_;
  const TokenProvider tokens_;
  const ValueHandler handler_;
  // Touched by the observation's thread only.
  ObservedValue value_;
  bool reported_ = false;
  bool triedFreshToken_ = false;
  ReconnectBackoff backoff_;
  std::string lastWhy_;
  std::chrono::milliseconds lastLoggedWait_{0};
};

RealtimeDatabaseClient::RealtimeDatabaseClient(std::string databaseUrl, std::shared_ptr<HttpClient> http)
    : RealtimeDatabaseClient(std::move(databaseUrl), std::move(http), StreamOptions()) {}

RealtimeDatabaseClient::RealtimeDatabaseClient(std::string databaseUrl, std::shared_ptr<HttpClient> http,
                                               StreamOptions streamOptions)
    : databaseUrl_(databaseUrl.empty() || databaseUrl.back() != '/' ? databaseUrl
                                                                       : databaseUrl.substr(0, databaseUrl.size() - 1)),
      http_(std::move(http)),
      streamOptions_(streamOptions) {}

RealtimeDatabaseClient::~RealtimeDatabaseClient() {
  std::vector<std::shared_ptr<Observation>> observations;
  {
    std::lock_guard lock(mutex_);
    // The list is taken out under the lock and the observations are stopped after its release, so
    // no stop runs while the mutex is held.
    observations.swap(observations_);
  }
  for (const auto& observation : observations) observation->stop();
}

bool RealtimeDatabaseClient::isValidPath(const std::vector<std::string>& segments) {
  // An empty path would name the root of the database, so it is refused for writes and observation
  // alike.
  if (segments.empty()) return false;
  for (const auto& key : segments) {
    if (key.empty() || key.size() > kMaxKeyBytes) return false;
    // Read as unsigned so that UTF-8 bytes from 0x80 up pass; as signed chars they would be
    // negative and count as control characters. A slash inside a key is refused because it
    // separates levels.
    for (unsigned char c : key) {
      if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/') return false;
    }
  }
  return true;
}

// The keys a and b with the token t give the base address followed by "/a/b.json?auth=t"; an empty
// token leaves the query out.
std::string RealtimeDatabaseClient::address(const std::vector<std::string>& path, const std::string& idToken) const {
  std::string url = databaseUrl_;
  for (const auto& key : path) {
    url += '/';
    url += percentEncode(key);
  }
  url += ".json";
  if (!idToken.empty()) {
    url += "?auth=";
    url += percentEncode(idToken);
  }
  return url;
}

void RealtimeDatabaseClient::send(const std::string& method, const std::vector<std::string>& path,
                                  const std::optional<Value>& body, const std::string& idToken,
                                  WriteCompletion completion) {
  // This answer comes on the caller's thread before send returns, so a completion must not count
  // on running later.
  if (!isValidPath(path)) {
    if (completion) completion(databaseError(2, "Invalid path"));
    return;
  }
  HttpRequest request;
  request.method = method;
  request.url = address(path, idToken);
  if (body) {
    request.headers = {{"Content-Type", "application/json"}};
    request.body = body->dump();
  }
  auto http = http_ ? http_ : httpClient();
  // The callback captures the completion and not this, so an answer that arrives after the client
  // is gone touches none of its members.
  http->send(std::move(request), [completion = std::move(completion)](HttpResult result) {
    std::optional<Error> error;
    // Code -1 means that no response came, kPermissionDenied a 401, and 3 another status outside
    // 2xx. On success error stays empty and the completion is told none.
    if (const auto* failure = std::get_if<HttpFailure>(&result)) {
      error = databaseError(-1, failure->description);
    } else if (const auto& response = std::get<HttpResponse>(result); response.status < 200 || response.status > 299) {
      error = databaseError(response.status == 401 ? kPermissionDenied : 3, refusalText(response.status, response.body));
    }
    if (completion) completion(error);
  });
}

void RealtimeDatabaseClient::setValue(const std::vector<std::string>& path, const Value& value,
                                      const std::string& idToken, WriteCompletion completion) {
  send("PUT", path, value, idToken, std::move(completion));
}

void RealtimeDatabaseClient::removeValue(const std::vector<std::string>& path, const std::string& idToken,
                                         WriteCompletion completion) {
  // No body means no content type either; a null Value would instead be sent as the text "null".
  send("DELETE", path, std::nullopt, idToken, std::move(completion));
}

void RealtimeDatabaseClient::observe(const std::vector<std::string>& path, TokenProvider tokens, ValueHandler handler) {
  if (!isValidPath(path)) {
    if (handler) handler(std::nullopt, databaseError(2, "Invalid path"));
    return;
  }
  std::string location;
  // The keys a and b give "a/b". This text is what the log lines show, in place of the address
  // that carries the token.
  for (const auto& key : path) location += (location.empty() ? "" : "/") + key;
  auto observation = std::make_shared<Observation>(address(path, ""), std::move(location), streamOptions_,
                                                   std::move(tokens), std::move(handler));
  {
    std::lock_guard lock(mutex_);
    // Listed before it is started, so that a running observation is always one the destructor can
    // find and stop.
    observations_.push_back(observation);
  }
  observation->start();
}

}  // namespace zorvan::platform
