#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Value.h>

#include "platform/files/FileClaim.h"
#include "platform/files/OwnFolder.h"
#include "platform/runtime/Executor.h"
#include "platform/sentry/SentryDsn.h"
#include "platform/sentry/SentryRateLimits.h"

namespace zorvan::platform {

// The options a Sentry client starts with. Hang tracking, automatic sessions, the client's own
// crash handler, traces kept on a crash and network breadcrumbs or request tracking are features
// this client does not have; their switches are kept so that the start reads as the caller set it.
struct SentryOptions {
  std::string dsn;
  bool enableAppHangTracking = false;
  bool enabled = true;
  bool debug = false;
  bool enableAutoSessionTracking = false;
  bool enableCrashHandler = false;
  bool enablePersistingTracesWhenCrashing = false;
  bool enableNetworkBreadcrumbs = false;
  bool enableNetworkTracking = false;
};

// A small Sentry client of our own: each captured event goes as one envelope to the DSN's project
// endpoint with the service's authentication header, off the caller's thread.
//
// The outbox directory is the queue: each envelope is written there before it is sent and removed
// once the service took it (2xx) or refused it (4xx but 429), so an exit or a crash after the write
// loses nothing. One that found no answer (a dropped connection, 5xx) waits there for the next
// start. The service's rate limits (SentryRateLimits) hold back the categories they name: their
// envelopes wait in the outbox and go out during the same run once the limit ends. The outbox
// keeps at most kMaxKept envelopes of at most kMaxEnvelopeBytes each, the oldest going first, and
// only whole envelopes are sent: a tampered or cut-short file is removed with a log line. At most
// kMaxInFlight envelopes are on their way at once, each under its claim (FileClaim), so that two
// processes over one data directory do not both send one.
//
// Every text of an event has its secrets left out (SecretMasking.h) before it is written.
class SentryClient : public std::enable_shared_from_this<SentryClient> {
 public:
  static constexpr std::size_t kMaxKept = 30;
  static constexpr std::size_t kMaxEnvelopeBytes = 256 * 1024;
  static constexpr std::size_t kMaxInFlight = 4;
  static constexpr const char* kClientName = "zorvan.native";

  SentryClient(std::string outboxDirectory, std::string sdkVersion);
  ~SentryClient();

  // Parses the DSN and, when it is sound and the client is enabled, sends what the outbox kept.
  // Answers the reason the client stays off, or none.
  std::optional<std::string> start(const SentryOptions& options);
  bool started() const;

  // Queues an event that `build` makes on the client's thread, where it is completed (id, the
  // time of this call, platform, SDK, the scope's user as it is now), written and sent; nothing
  // while the client is off. The caller's thread only takes the time and queues the work.
  void captureEvent(std::function<Value()> build);
  // The scope's user ({"id", "username"}), or none.
  void setUser(std::optional<Value> user);

  // Waits until nothing is being written or sent (envelopes held back by a rate limit wait on
  // their own and do not count): tests, and a game that exits.
  bool waitIdle(std::chrono::milliseconds timeout);
  // Waits until every event captured before the call is in the outbox.
  bool waitWritten(std::chrono::milliseconds timeout);

 private:
  // One envelope to send: a file of the outbox, or (when it could not be written) the text itself.
  struct Pending {
    std::string name;
    std::optional<std::string> envelope;
    std::optional<std::string> category;  // known once read
  };

  void capture(const std::function<Value()>& build, const std::shared_ptr<const Value>& user, double timestamp);
  std::optional<OwnFolder> openOutbox();
  // The start's one pass over the outbox: the newest kMaxKept queued (newest first) and sent, then
  // the rest and whatever is no envelope removed in one batch.
  void loadOutbox();
  void queueOutbox();
  // Queues the named envelopes of the outbox in that order (those on their way aside).
  void queueOutbox(const std::vector<std::string>& names);
  bool keep(const std::string& name, const std::string& envelope);
  void pump();
  void deliver(const SentryDsn& dsn, Pending pending, std::unique_ptr<FileClaim> claim, std::string envelope);
  void answered(const std::string& name, long status, const HttpHeaders& headers);
  void scheduleRetry(TimePoint at);
  void debugLine(const std::string& line) const;
  void begin();
  void end();

  const std::string outbox_;
  const std::string sdkVersion_;
  mutable std::mutex mutex_;
  std::optional<SentryDsn> dsn_;
  SentryOptions options_;
  std::shared_ptr<const Value> user_;  // shared, so a captured event holds it without a copy
  std::condition_variable idle_;
  std::size_t busy_ = 0;

  // Touched on the client's thread only.
  std::deque<Pending> queue_;
  std::map<std::string, std::pair<Pending, std::unique_ptr<FileClaim>>> inFlight_;
  SentryRateLimits limits_;
  std::optional<TimePoint> retryAt_;
  bool outboxRefusalLogged_ = false;

  Executor executor_;  // last: its thread stops before the members it uses go
};

// Waits, at most the timeout, until every event captured so far by the started clients is in its
// outbox: the game's termination hook, after which the process may end at once. (At a normal exit
// the exit sequence runs what the client's thread has queued, the writes included.)
bool flushSentryOutboxes(std::chrono::milliseconds timeout);

}  // namespace zorvan::platform
