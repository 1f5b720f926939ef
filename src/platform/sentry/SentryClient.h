#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <zorvan/Value.h>

#include "platform/runtime/Executor.h"
#include "platform/sentry/SentryDsn.h"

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
// endpoint with the service's authentication header, off the caller's thread. An envelope that
// cannot be delivered (no answer, a dropped connection, 5xx, 429) is kept in the outbox directory
// and sent at the next start; a refusal (any other 4xx) drops it with a log line. The outbox holds
// at most kMaxKept envelopes of at most kMaxEnvelopeBytes each, the oldest going first.
class SentryClient : public std::enable_shared_from_this<SentryClient> {
 public:
  static constexpr std::size_t kMaxKept = 30;
  static constexpr std::size_t kMaxEnvelopeBytes = 256 * 1024;
  static constexpr const char* kClientName = "zorvan.native";

  SentryClient(std::string outboxDirectory, std::string sdkVersion);
  ~SentryClient();

  // Parses the DSN and, when it is sound and the client is enabled, sends what the outbox kept.
  // Answers the reason the client stays off, or none.
  std::optional<std::string> start(const SentryOptions& options);
  bool started() const;

  // Queues an event that `build` makes on the client's thread, where it is completed (id, the
  // time of this call, platform, SDK, the scope's user as it is now) and sent; nothing while the
  // client is off. The caller's thread only takes the time and queues the work.
  void captureEvent(std::function<Value()> build);
  // The scope's user ({"id", "username"}), or none.
  void setUser(std::optional<Value> user);

  // Waits until nothing is being sent or kept (tests, and a game that exits).
  bool waitIdle(std::chrono::milliseconds timeout);

 private:
  void deliver(std::string name, std::string envelope);
  void keep(const std::string& name, const std::string& envelope);
  void sendKept();
  void debugLine(const std::string& line) const;
  void begin();
  void end();

  const std::string outbox_;
  const std::string sdkVersion_;
  mutable std::mutex mutex_;
  std::optional<SentryDsn> dsn_;
  SentryOptions options_;
  std::shared_ptr<const Value> user_;  // shared, so a captured event holds it without a copy
  Executor executor_;
  std::condition_variable idle_;
  std::size_t busy_ = 0;
};

}  // namespace zorvan::platform
