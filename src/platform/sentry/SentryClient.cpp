#include "platform/sentry/SentryClient.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/files/FileSystem.h"
#include "platform/http/HttpClient.h"
#include "platform/log/LogSink.h"
#include "platform/sentry/SentryEnvelope.h"

namespace zorvan::platform {
namespace {

constexpr const char* kSuffix = ".envelope";

struct Kept {
  std::string name;
  std::int64_t modified;
};

std::vector<Kept> keptEnvelopes(const std::string& directory) {
  std::vector<Kept> kept;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return kept;
  const std::string suffix = kSuffix;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    struct stat info {};
    if (lstat((directory + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    kept.push_back({name, static_cast<std::int64_t>(info.st_mtime)});
  }
  closedir(dir);
  std::sort(kept.begin(), kept.end(),
            [](const Kept& a, const Kept& b) { return a.modified != b.modified ? a.modified < b.modified : a.name < b.name; });
  return kept;
}

double unixSeconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1e6;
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
  debugLine("Sentry started for project " + dsn->projectId);
  begin();
  executor_.post([weakSelf = weak_from_this()] {
    if (auto self = weakSelf.lock()) {
      self->sendKept();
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
  // Building, serialising and sending happen on the client's own thread.
  executor_.post([weakSelf = weak_from_this(), build = std::move(build), user = std::move(user), timestamp] {
    auto self = weakSelf.lock();
    if (!self) return;
    // Ends the event's share of the busy count even when building it throws.
    const std::unique_ptr<SentryClient, void (*)(SentryClient*)> done(self.get(), [](SentryClient* c) { c->end(); });
    Value event = build();
    if (user) event["user"] = *user;
    const std::string id = newSentryEventId();
    event["event_id"] = id;
    event["timestamp"] = timestamp;
    event["platform"] = "native";
    event["sdk"] = Value{{"name", kClientName}, {"version", self->sdkVersion_}};
    self->deliver(id + kSuffix, sentryEventEnvelope(event, kClientName, self->sdkVersion_));
  });
}

void SentryClient::deliver(std::string name, std::string envelope) {
  std::optional<SentryDsn> dsn;
  {
    std::lock_guard lock(mutex_);
    dsn = dsn_;
  }
  if (!dsn) return;
  HttpRequest request;
  request.method = "POST";
  request.url = dsn->envelopeUrl();
  request.headers = {{"X-Sentry-Auth", dsn->authHeader(std::string(kClientName) + "/" + sdkVersion_)},
                     {"Content-Type", "application/x-sentry-envelope"},
                     {"User-Agent", std::string(kClientName) + "/" + sdkVersion_}};
  request.body = envelope;
  begin();
  httpClient()->send(std::move(request), [weakSelf = weak_from_this(), name = std::move(name),
                                          envelope = std::move(envelope)](HttpResult result) mutable {
    auto self = weakSelf.lock();
    if (!self) return;
    const auto* response = std::get_if<HttpResponse>(&result);
    const long status = response ? response->status : 0;
    self->executor_.post([weakSelf, name = std::move(name), envelope = std::move(envelope), status] {
      auto self = weakSelf.lock();
      if (!self) return;
      const std::string path = self->outbox_ + "/" + name;
      if (status >= 200 && status < 300) {
        self->debugLine("Sentry envelope " + name + " sent");
        removeFileDurably(path);
      } else if (status >= 400 && status < 500 && status != 429) {
        logSink()->write(LogLevel::error, "Zorvan error: Sentry refused an envelope with status " +
                                              std::to_string(status) + ", dropped");
        removeFileDurably(path);
      } else {
        self->debugLine("Sentry envelope " + name + " kept for the next start");
        self->keep(name, envelope);
      }
      self->end();
    });
  });
}

void SentryClient::keep(const std::string& name, const std::string& envelope) {
  if (envelope.size() > kMaxEnvelopeBytes) {
    logSink()->write(LogLevel::error, "Zorvan error: a Sentry envelope too large to keep was dropped");
    return;
  }
  if (!createPrivateDirectories(outbox_)) return;
  auto kept = keptEnvelopes(outbox_);
  kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.name == name; }), kept.end());
  while (kept.size() >= kMaxKept) {
    removeFileDurably(outbox_ + "/" + kept.front().name);
    kept.erase(kept.begin());
  }
  std::string error;
  if (!replaceFileAtomically(outbox_ + "/" + name, envelope, &error)) {
    logSink()->write(LogLevel::error, "Zorvan error: cannot keep a Sentry envelope: " + error);
  }
}

void SentryClient::sendKept() {
  for (const auto& kept : keptEnvelopes(outbox_)) {
    auto envelope = readRegularFile(outbox_ + "/" + kept.name, kMaxEnvelopeBytes);
    if (!envelope) {
      removeFileDurably(outbox_ + "/" + kept.name);
      continue;
    }
    deliver(kept.name, std::move(*envelope));
  }
}

void SentryClient::debugLine(const std::string& line) const {
  bool debug;
  {
    std::lock_guard lock(mutex_);
    debug = options_.debug;
  }
  if (debug) logSink()->write(LogLevel::info, "Zorvan " + line);
}

}  // namespace zorvan::platform
