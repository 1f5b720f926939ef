#include "platform/sentry/SentryClient.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

#include "platform/files/FileSystem.h"
#include "platform/files/OwnFolder.h"
#include "platform/http/HttpClient.h"
#include "platform/json/BoundedJson.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/RunLoop.h"
#include "platform/secrets/SecretMasking.h"
#include "platform/sentry/SentryEnvelope.h"

namespace zorvan::platform {
namespace {

constexpr const char* kSuffix = ".envelope";

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void logError(const std::string& line) { logSink()->write(LogLevel::error, "Zorvan error: " + line); }

struct Kept {
  std::string name;
  std::int64_t modified;  // nanoseconds
};

// The envelopes of the outbox, newest first; whatever else is there (but folders and temporaries
// being written), in *strays.
std::vector<std::string> listOutbox(const OwnFolder& folder, std::vector<std::string>* strays = nullptr) {
  std::vector<Kept> kept;
  for (auto& entry : folder.entries()) {
    if (isTemporaryFileName(entry.name) || S_ISDIR(entry.mode)) continue;
    if (!S_ISREG(entry.mode) || !endsWith(entry.name, kSuffix)) {
      if (strays) strays->push_back(std::move(entry.name));
      continue;
    }
    kept.push_back({std::move(entry.name), entry.modifiedNanos});
  }
  std::sort(kept.begin(), kept.end(),
            [](const Kept& a, const Kept& b) { return a.modified != b.modified ? a.modified > b.modified : a.name > b.name; });
  std::vector<std::string> names;
  names.reserve(kept.size());
  for (auto& k : kept) names.push_back(std::move(k.name));
  return names;
}

double unixSeconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1e6;
}

// "<nanoseconds since 1970, 20 digits>-<event id>.envelope": in the order of capture.
std::string envelopeName(const std::string& eventId) {
  using namespace std::chrono;
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%020lld",
                static_cast<long long>(duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count()));
  return std::string(stamp) + "-" + eventId + kSuffix;
}

// The started clients, for the flush at exit.
struct Started {
  std::mutex mutex;
  std::vector<std::weak_ptr<SentryClient>> clients;
};
Started& startedClients() {
  static auto* s = new Started;
  return *s;
}

}  // namespace

SentryClient::SentryClient(std::string outboxDirectory, std::string sdkVersion)
    : outbox_(std::move(outboxDirectory)), sdkVersion_(std::move(sdkVersion)), executor_("zorvan.sentry", 1) {}

SentryClient::~SentryClient() { executor_.shutdown(); }

void SentryClient::begin() {
  std::lock_guard lock(mutex_);
  ++busy_;
}

void SentryClient::end() {
  std::lock_guard lock(mutex_);
  if (--busy_ == 0) idle_.notify_all();
}

bool SentryClient::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [&] { return busy_ == 0; });
}

bool SentryClient::waitWritten(std::chrono::milliseconds timeout) {
  // The client's thread is serial: once a marker queued now has run, every earlier capture is written.
  auto done = std::make_shared<std::promise<void>>();
  auto written = done->get_future();
  executor_.post([done] { done->set_value(); });
  return written.wait_for(timeout) == std::future_status::ready;
}

std::optional<std::string> SentryClient::start(const SentryOptions& options) {
  std::string error;
  auto dsn = SentryDsn::parse(options.dsn, &error);
  {
    std::lock_guard lock(mutex_);
    options_ = options;
    dsn_ = options.enabled ? dsn : std::nullopt;
  }
  if (!dsn) return "the Sentry DSN cannot be used: " + error;
  if (!options.enabled) return std::string("Sentry is not enabled");
  {
    Started& s = startedClients();
    std::lock_guard lock(s.mutex);
    s.clients.push_back(weak_from_this());
  }
  debugLine("Sentry started for project " + dsn->projectId);
  begin();
  executor_.post([weakSelf = weak_from_this()] {
    if (auto self = weakSelf.lock()) {
      self->loadOutbox();
      self->end();
    }
  });
  return std::nullopt;
}

bool SentryClient::started() const {
  std::lock_guard lock(mutex_);
  return dsn_.has_value();
}

void SentryClient::setUser(std::optional<Value> user) {
  auto shared = user ? std::make_shared<const Value>(std::move(*user)) : nullptr;
  std::lock_guard lock(mutex_);
  user_ = std::move(shared);
}

void SentryClient::captureEvent(std::function<Value()> build) {
  const double timestamp = unixSeconds();
  std::shared_ptr<const Value> user;
  {
    std::lock_guard lock(mutex_);
    if (!dsn_) return;
    user = user_;
    ++busy_;
  }
  // Building, writing and sending happen on the client's own thread.
  executor_.post([weakSelf = weak_from_this(), build = std::move(build), user = std::move(user), timestamp] {
    auto self = weakSelf.lock();
    if (!self) return;
    // Ends the event's share of the busy count even when building it throws.
    const std::unique_ptr<SentryClient, void (*)(SentryClient*)> done(self.get(), [](SentryClient* c) { c->end(); });
    self->capture(build, user, timestamp);
  });
}

void SentryClient::capture(const std::function<Value()>& build, const std::shared_ptr<const Value>& user,
                           double timestamp) {
  Value event = build();
  if (!event.is_object()) return;
  if (user) event["user"] = *user;
  // Walked without recursion; the service reads the event within the same limit.
  if (!maskSecretsInValue(event)) {
    logError("a Sentry event nested deeper than " + std::to_string(kMaxNestingDepth) + " levels was dropped");
    return;
  }
  const std::string id = newSentryEventId();
  event["event_id"] = id;
  event["timestamp"] = timestamp;
  event["platform"] = "native";
  event["sdk"] = Value{{"name", kClientName}, {"version", sdkVersion_}};
  std::string envelope = sentryEventEnvelope(event, kClientName, sdkVersion_);
  if (envelope.size() > kMaxEnvelopeBytes) {
    logError("a Sentry event larger than " + std::to_string(kMaxEnvelopeBytes / 1024) + " KiB was dropped");
    return;
  }
  Pending pending{envelopeName(id), std::nullopt, sentryEventCategory(event)};
  // Written before it is sent: once here, neither an exit nor a crash loses it.
  if (!keep(pending.name, envelope)) {
    // Held in memory instead, within the same bound as the outbox.
    const auto inMemory = [](const Pending& p) { return p.envelope.has_value(); };
    if (static_cast<std::size_t>(std::count_if(queue_.begin(), queue_.end(), inMemory)) >= kMaxKept) {
      queue_.erase(std::find_if(queue_.begin(), queue_.end(), inMemory));
      logError("a Sentry envelope that could not be kept was dropped for a newer one");
    }
    pending.envelope = std::move(envelope);
  }
  queue_.push_back(std::move(pending));
  pump();
}

std::optional<OwnFolder> SentryClient::openOutbox() {
  OwnFolder::Refusal refusal = OwnFolder::Refusal::none;
  std::string problem;
  // The data folder and the outbox are the library's: neither may be a link.
  auto folder = OwnFolder::open(outbox_, 2, &refusal, &problem);
  if (!folder && !outboxRefusalLogged_) {
    outboxRefusalLogged_ = true;
    logError("Sentry envelopes are kept in memory only: " + problem);
  }
  return folder;
}

void SentryClient::loadOutbox() {
  auto folder = openOutbox();
  if (!folder) return;
  std::size_t removed = removeStaleTemporariesAt(folder->fd());
  std::vector<std::string> removals;
  auto kept = listOutbox(*folder, &removals);
  // A device may hold any number (a tampered one, or one of an earlier version): only the newest
  // are sent, the first of them before the rest is cleared away.
  for (std::size_t i = kMaxKept; i < kept.size(); ++i) removals.push_back(std::move(kept[i]));
  if (kept.size() > kMaxKept) kept.resize(kMaxKept);
  queueOutbox(kept);
  pump();
  removed += folder->removeAll(removals);
  if (removed > 0) {
    logError("removed " + std::to_string(removed) + " files of the Sentry outbox beyond its bounds");
  }
}

void SentryClient::queueOutbox() {
  std::vector<std::string> kept;
  if (auto folder = openOutbox()) kept = listOutbox(*folder);
  queueOutbox(kept);
}

void SentryClient::queueOutbox(const std::vector<std::string>& names) {
  std::deque<Pending> queue;
  std::map<std::string, std::optional<std::string>> known;  // what is known of a queued one already (its category)
  for (auto& queued : queue_) {
    if (!queued.envelope) known[queued.name] = queued.category;
  }
  for (const auto& name : names) {
    if (inFlight_.count(name)) continue;
    Pending pending{name, std::nullopt, std::nullopt};
    if (auto it = known.find(name); it != known.end()) pending.category = it->second;
    queue.push_back(std::move(pending));
  }
  // Envelopes that live in memory only (their file could not be written) keep their place at the end.
  for (auto& queued : queue_) {
    if (queued.envelope) queue.push_back(std::move(queued));
  }
  queue_ = std::move(queue);
}

bool SentryClient::keep(const std::string& name, const std::string& envelope) {
  auto folder = openOutbox();
  if (!folder) return false;
  auto kept = listOutbox(*folder);
  // The oldest go, so that this one makes kMaxKept; one on its way is sent all the same, only not kept again.
  std::vector<std::string> removals;
  for (std::size_t i = kMaxKept - 1; i < kept.size(); ++i) removals.push_back(std::move(kept[i]));
  folder->removeAll(removals);
  std::string error;
  if (!replaceFileAtomically(outbox_ + "/" + name, envelope, &error)) {
    logError("cannot keep a Sentry envelope: " + error);
    return false;
  }
  return true;
}

void SentryClient::pump() {
  std::optional<SentryDsn> dsn;
  {
    std::lock_guard lock(mutex_);
    dsn = dsn_;
  }
  if (!dsn) return;
  const TimePoint now = clock()->now();
  std::optional<TimePoint> heldUntil;
  for (auto it = queue_.begin(); it != queue_.end() && inFlight_.size() < kMaxInFlight;) {
    if (it->category) {
      if (auto until = limits_.blockedUntil(*it->category, now)) {
        heldUntil = heldUntil ? std::min(*heldUntil, *until) : *until;
        ++it;
        continue;
      }
    }
    std::unique_ptr<FileClaim> claim;
    std::string envelope;
    if (it->envelope) {
      envelope = *it->envelope;
    } else {
      // Gone (the outbox's bound), or another process over the same folder sends it.
      claim = FileClaim::take(outbox_ + "/" + it->name);
      if (!claim) {
        it = queue_.erase(it);
        continue;
      }
      std::string problem;
      auto text = claim->read(kMaxEnvelopeBytes, &problem);
      std::optional<SentryEventEnvelope> read;
      if (text) read = readSentryEventEnvelope(*text, kMaxEnvelopeBytes, &problem);
      if (!read) {
        logError("removed a Sentry envelope of the outbox that is no whole envelope: " + problem);
        claim->remove();
        it = queue_.erase(it);
        continue;
      }
      it->category = read->category;
      if (auto until = limits_.blockedUntil(*it->category, now)) {
        heldUntil = heldUntil ? std::min(*heldUntil, *until) : *until;
        ++it;
        continue;
      }
      envelope = std::move(*text);
    }
    Pending pending = std::move(*it);
    it = queue_.erase(it);
    deliver(*dsn, std::move(pending), std::move(claim), std::move(envelope));
  }
  if (heldUntil) scheduleRetry(*heldUntil);
}

void SentryClient::scheduleRetry(TimePoint at) {
  if (retryAt_ && *retryAt_ <= at) return;
  retryAt_ = at;
  const Duration delay = std::max(Duration::zero(), at - clock()->now());
  // A timer of the main queue, which runs as long as the game does; the work is the client's own.
  RunLoop::main().postAfter(delay, [weakSelf = weak_from_this(), at] {
    auto self = weakSelf.lock();
    if (!self) return;
    self->begin();
    self->executor_.post([weakSelf, at] {
      auto self = weakSelf.lock();
      if (!self) return;
      if (self->retryAt_ == at) {
        self->retryAt_.reset();
        // Everything the outbox kept goes again, not only what waited for this limit.
        self->queueOutbox();
        self->pump();
      }
      self->end();
    });
  });
}

void SentryClient::deliver(const SentryDsn& dsn, Pending pending, std::unique_ptr<FileClaim> claim,
                           std::string envelope) {
  HttpRequest request;
  request.method = "POST";
  request.url = dsn.envelopeUrl();
  request.headers = {{"X-Sentry-Auth", dsn.authHeader(std::string(kClientName) + "/" + sdkVersion_)},
                     {"Content-Type", "application/x-sentry-envelope"},
                     {"User-Agent", std::string(kClientName) + "/" + sdkVersion_}};
  request.body = std::move(envelope);
  const std::string name = pending.name;
  inFlight_.emplace(name, std::make_pair(std::move(pending), std::move(claim)));
  begin();
  httpClient()->send(std::move(request), [weakSelf = weak_from_this(), name](HttpResult result) {
    auto self = weakSelf.lock();
    if (!self) return;
    const auto* response = std::get_if<HttpResponse>(&result);
    const long status = response ? response->status : 0;
    HttpHeaders headers = response ? response->headers : HttpHeaders{};
    self->executor_.post([weakSelf, name, status, headers = std::move(headers)] {
      if (auto self = weakSelf.lock()) {
        self->answered(name, status, headers);
        self->end();
      }
    });
  });
}

void SentryClient::answered(const std::string& name, long status, const HttpHeaders& headers) {
  auto it = inFlight_.find(name);
  if (it == inFlight_.end()) return;
  Pending pending = std::move(it->second.first);
  std::unique_ptr<FileClaim> claim = std::move(it->second.second);
  inFlight_.erase(it);
  const TimePoint now = clock()->now();
  limits_.update(status, headers, now, clock()->secondsSince1970());
  // A 429 whose limits name other categories still holds this one back, or it would go again at once.
  if (status == 429 && pending.category && !limits_.blockedUntil(*pending.category, now)) {
    limits_.limit(*pending.category, now + SentryRateLimits::kDefaultLimit);
  }
  if (status >= 200 && status < 300) {
    debugLine("Sentry envelope " + name + " sent");
    if (claim) claim->remove();
  } else if (status == 429) {
    debugLine("Sentry envelope " + name + " kept until the service's rate limit ends");
    // First in line once the limit ends.
    queue_.push_front(std::move(pending));
  } else if (status >= 400 && status < 500) {
    logError("Sentry refused an envelope with status " + std::to_string(status) + ", dropped");
    if (claim) claim->remove();
  } else if (claim) {
    debugLine("Sentry envelope " + name + " kept for the next start");
  } else {
    logError("a Sentry envelope that could not be kept nor sent was dropped");
  }
  claim.reset();
  pump();
}

void SentryClient::debugLine(const std::string& line) const {
  bool debug;
  {
    std::lock_guard lock(mutex_);
    debug = options_.debug;
  }
  if (debug) logSink()->write(LogLevel::info, "Zorvan " + line);
}

bool flushSentryOutboxes(std::chrono::milliseconds timeout) {
  std::vector<std::shared_ptr<SentryClient>> clients;
  {
    Started& s = startedClients();
    std::lock_guard lock(s.mutex);
    for (auto it = s.clients.begin(); it != s.clients.end();) {
      if (auto client = it->lock()) {
        clients.push_back(std::move(client));
        ++it;
      } else {
        it = s.clients.erase(it);
      }
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool written = true;
  for (const auto& client : clients) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    written = client->waitWritten(std::max(left, std::chrono::milliseconds(0))) && written;
  }
  return written;
}

}  // namespace zorvan::platform
