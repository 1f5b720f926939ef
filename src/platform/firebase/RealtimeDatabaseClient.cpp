#include "platform/firebase/RealtimeDatabaseClient.h"

#include "platform/eventstream/StreamWorker.h"
#include "platform/json/BoundedJson.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {

namespace {

constexpr std::size_t kMaxKeyBytes = 768;
constexpr std::size_t kMaxEventBytes = 8u << 20;

Error databaseError(std::int64_t code, const std::string& description) {
  return Error(RealtimeDatabaseClient::kErrorDomain, code, Value{{kLocalizedDescriptionKey, description}});
}

// The "error" text of the database's refusals.
std::string refusalText(long status, const std::string& body) {
  auto parsed = parseJson(body, nullptr, 64 * 1024);
  if (parsed && parsed->is_object() && parsed->contains("error") && (*parsed)["error"].is_string()) {
    return (*parsed)["error"].get<std::string>();
  }
  return "HTTP status " + std::to_string(status);
}

// Replaces the part of the tree at a relative path ("/a/b") with the data; null removes it.
void apply(Value& tree, const std::string& path, const Value& data) {
  std::vector<std::string> keys;
  std::size_t start = 1;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) keys.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (keys.empty()) {
    tree = data;
    return;
  }
  if (!tree.is_object()) tree = Value::object();
  Value* node = &tree;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    Value& child = (*node)[keys[i]];
    if (!child.is_object()) child = Value::object();
    node = &child;
  }
  if (data.is_null()) {
    node->erase(keys.back());
  } else {
    (*node)[keys.back()] = data;
  }
}

}  // namespace

// One observed location: a thread that keeps the event stream open and reports its values.
class RealtimeDatabaseClient::Observation : public StreamWorker {
 public:
  Observation(std::string url, TokenProvider tokens, ValueHandler handler)
      : url_(std::move(url)), tokens_(std::move(tokens)), handler_(std::move(handler)) {}

 private:
  std::optional<std::string> token(bool force) {
    return await<std::string>([&](std::function<void(std::optional<std::string>)> reply) {
      tokens_(force, [reply](const std::optional<std::string>& t, const std::optional<Error>&) { reply(t); });
    });
  }

  void work() override {
    std::chrono::milliseconds backoff{500};
    bool forceToken = false;
    while (!stopped()) {
      auto idToken = token(forceToken);
      forceToken = false;
      if (!idToken) {
        if (!pause(backoff)) return;
        backoff = std::min(backoff * 2, std::chrono::milliseconds(30'000));
        continue;
      }
      auto connection = std::make_shared<EventStreamConnection>(
          EventStreamConnection::Options{url_ + "?auth=" + percentEncode(*idToken), {}, std::chrono::seconds(10), kMaxEventBytes});
      bool cancelled = false, revoked = false;
      auto ended = run(connection, [&](const ServerSentEvent& event) {
        if (event.event == "put" || event.event == "patch") {
          auto body = parseJson(event.data, nullptr, kMaxEventBytes);
          if (!body || !body->is_object() || !body->contains("path") || !(*body)["path"].is_string()) return;
          const std::string path = (*body)["path"].get<std::string>();
          const Value data = body->value("data", Value());
          if (event.event == "put") {
            apply(value_, path, data);
          } else if (data.is_object()) {
            for (auto it = data.begin(); it != data.end(); ++it) apply(value_, path + "/" + it.key(), it.value());
          }
          handler_(value_, std::nullopt);
          backoff = std::chrono::milliseconds(500);
        } else if (event.event == "cancel") {
          cancelled = true;
          connection->cancel();
        } else if (event.event == "auth_revoked") {
          revoked = true;
          connection->cancel();
        }
      });
      if (!ended || stopped()) return;
      const EventStreamEnd& end = *ended;
      if (cancelled || end.status == 401 || end.status == 403) {
        if (end.status == 401 && !cancelled && !triedFreshToken_) {
          // The token may have expired between its refresh and the request: one fresh try.
          triedFreshToken_ = true;
          forceToken = true;
          continue;
        }
        handler_(std::nullopt, databaseError(kPermissionDenied, cancelled ? "Permission denied" : refusalText(end.status, end.body)));
        return;
      }
      triedFreshToken_ = false;
      if (revoked) {
        forceToken = true;
        continue;
      }
      if (!pause(backoff)) return;
      backoff = std::min(backoff * 2, std::chrono::milliseconds(30'000));
    }
  }

  const std::string url_;
  const TokenProvider tokens_;
  const ValueHandler handler_;
  Value value_;  // touched by the observation's thread only
  bool triedFreshToken_ = false;
};

RealtimeDatabaseClient::RealtimeDatabaseClient(std::string databaseUrl, std::shared_ptr<HttpClient> http)
    : databaseUrl_(databaseUrl.empty() || databaseUrl.back() != '/' ? databaseUrl
                                                                       : databaseUrl.substr(0, databaseUrl.size() - 1)),
      http_(std::move(http)) {}

RealtimeDatabaseClient::~RealtimeDatabaseClient() {
  std::vector<std::shared_ptr<Observation>> observations;
  {
    std::lock_guard lock(mutex_);
    observations.swap(observations_);
  }
  for (const auto& observation : observations) observation->stop();
}

bool RealtimeDatabaseClient::isValidPath(const std::vector<std::string>& segments) {
  if (segments.empty()) return false;
  for (const auto& key : segments) {
    if (key.empty() || key.size() > kMaxKeyBytes) return false;
    for (unsigned char c : key) {
      if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/') return false;
    }
  }
  return true;
}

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
  http->send(std::move(request), [completion = std::move(completion)](HttpResult result) {
    std::optional<Error> error;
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
  send("DELETE", path, std::nullopt, idToken, std::move(completion));
}

void RealtimeDatabaseClient::observe(const std::vector<std::string>& path, TokenProvider tokens, ValueHandler handler) {
  if (!isValidPath(path)) {
    if (handler) handler(std::nullopt, databaseError(2, "Invalid path"));
    return;
  }
  auto observation = std::make_shared<Observation>(address(path, ""), std::move(tokens), std::move(handler));
  {
    std::lock_guard lock(mutex_);
    observations_.push_back(observation);
  }
  observation->start();
}

}  // namespace zorvan::platform
