#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <zorvan/Error.h>
#include <zorvan/Value.h>

#include "platform/eventstream/EventStream.h"
#include "platform/eventstream/ReconnectBackoff.h"
#include "platform/http/HttpClient.h"

namespace zorvan::platform {

// The Firebase Realtime Database over its REST API: set and remove at a path, and an observed
// value through the database's event stream. Every request carries the user's ID token.
class RealtimeDatabaseClient {
 public:
  using WriteCompletion = std::function<void(const std::optional<Error>& error)>;
  using ValueHandler = std::function<void(const std::optional<Value>& value, const std::optional<Error>& error)>;
  // Hands a fresh ID token (forced after the server revoked the last one), or an error.
  using TokenProvider =
      std::function<void(bool forceRefresh, std::function<void(const std::optional<std::string>&, const std::optional<Error>&)>)>;

  static constexpr const char* kErrorDomain = "com.firebase.database";
  static constexpr std::int64_t kPermissionDenied = 1;  // the status 401 (also an expired token)

  // How observations keep their streams: the service sends a keep-alive about every 30 seconds,
  // so a stream silent for three of those is taken for dead and opened again.
  struct StreamOptions {
    std::chrono::milliseconds readTimeout{90'000};
    ReconnectBackoff::Policy backoff;
    std::size_t maxEventBytes = 8u << 20;
  };

  // The database's address, "https://<db>.firebaseio.com" (a trailing "/" is ignored).
  explicit RealtimeDatabaseClient(std::string databaseUrl, std::shared_ptr<HttpClient> http = nullptr);
  RealtimeDatabaseClient(std::string databaseUrl, std::shared_ptr<HttpClient> http, StreamOptions streamOptions);
  ~RealtimeDatabaseClient();

  // Whether each segment of the path is a key the database allows (not empty, no ". $ # [ ] /",
  // no control character, at most 768 bytes).
  static bool isValidPath(const std::vector<std::string>& segments);

  void setValue(const std::vector<std::string>& path, const Value& value, const std::string& idToken,
                WriteCompletion completion);
  void removeValue(const std::vector<std::string>& path, const std::string& idToken, WriteCompletion completion);
  // Reports the value at the path now and after every change, from a thread of the observation's
  // own, until the client goes away. The value is handed by reference as it stands, changed in
  // place by each event (copy what is kept). A cancelled observation reports the error and ends; a
  // dropped, silent or misbehaving stream, or a revoked token, is opened again after a wait that
  // grows while it keeps ending soon after it opened.
  void observe(const std::vector<std::string>& path, TokenProvider tokens, ValueHandler handler);

 private:
  class Observation;
  std::string address(const std::vector<std::string>& path, const std::string& idToken) const;
  void send(const std::string& method, const std::vector<std::string>& path, const std::optional<Value>& body,
            const std::string& idToken, WriteCompletion completion);

  const std::string databaseUrl_;
  const std::shared_ptr<HttpClient> http_;
  const StreamOptions streamOptions_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Observation>> observations_;
};

}  // namespace zorvan::platform
