#include "platform/crash/CrashReportUploader.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <vector>

#include "platform/crash/CrashReportFile.h"
#include "platform/files/FileSystem.h"
#include "platform/files/OwnFolder.h"
#include "platform/http/HttpClient.h"
#include "platform/log/LogSink.h"

namespace zorvan::platform {
namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void logLine(const std::string& line) { logSink()->write(LogLevel::error, line); }

// "crash-<time>-<pid>.tmp" of a live process: a report its fatal-signal handler is writing now.
// (A dead one's was cut short by a second fault, and is no report.)
bool isReportBeingWritten(const std::string& name) {
  if (name.rfind("crash-", 0) != 0 || !endsWith(name, ".tmp")) return false;
  const auto dash = name.rfind('-');
  const char* begin = name.data() + dash + 1;
  const char* end = name.data() + name.size() - 4;
  long pid = 0;
  auto [rest, error] = std::from_chars(begin, end, pid);
  if (error != std::errc() || rest != end || pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

CrashReportUploader::CrashReportUploader(std::string directory, std::string endpoint)
    : directory_(std::move(directory)), endpoint_(std::move(endpoint)), executor_("zorvan.crash") {}

CrashReportUploader::~CrashReportUploader() { executor_.shutdown(); }

void CrashReportUploader::begin() {
  std::lock_guard lock(mutex_);
  ++busy_;
}

void CrashReportUploader::end() {
  std::lock_guard lock(mutex_);
  if (--busy_ == 0) idle_.notify_all();
}

void CrashReportUploader::launch(std::function<void()> prepare) {
  begin();
  executor_.post([weakSelf = weak_from_this(), prepare = std::move(prepare)] {
    if (auto self = weakSelf.lock()) {
      auto folder = self->openFolder();
      if (prepare) prepare();
      if (folder) self->pass(*folder, true);
      self->end();
    }
  });
}

void CrashReportUploader::submit(Value report) {
  begin();
  executor_.post([weakSelf = weak_from_this(), report = std::move(report)] {
    auto self = weakSelf.lock();
    if (!self) return;
    const std::string body = report.dump(-1, ' ', false, Value::error_handler_t::replace);
    auto folder = self->openFolder();
    if (!folder) {
      // Not kept: sent from memory once, as the folder's reports would be.
      self->send(nullptr, "memory-" + std::to_string(++self->written_), body);
      self->end();
      return;
    }
    const std::string name = "error-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(++self->written_) + ".error";
    std::string error;
    if (!replaceFileAtomically(self->directory_ + "/" + name, body, &error)) {
      logLine("Zorvan error: cannot keep an error report: " + error);
    }
    self->pass(*folder, false);
    self->end();
  });
}

bool CrashReportUploader::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [&] { return busy_ == 0; });
}

std::optional<OwnFolder> CrashReportUploader::openFolder() {
  OwnFolder::Refusal refusal = OwnFolder::Refusal::none;
  std::string problem;
  // The data folder and the report folder are the library's: neither may be a link.
  auto folder = OwnFolder::open(directory_, 2, &refusal, &problem);
  if (!folder && !folderRefusalLogged_) {
    folderRefusalLogged_ = true;
    logLine("Zorvan error: crash reports are not kept: " + problem);
  }
  return folder;
}

void CrashReportUploader::sendPending() {
  begin();
  executor_.post([weakSelf = weak_from_this()] {
    if (auto self = weakSelf.lock()) {
      if (auto folder = self->openFolder()) self->pass(*folder, false);
      self->end();
    }
  });
}

void CrashReportUploader::pass(const OwnFolder& folder, bool sweep) {
  std::size_t swept = sweep ? removeStaleTemporariesAt(folder.fd()) : 0;
  struct Kept {
    std::string name;
    std::int64_t modified;
  };
  std::vector<Kept> reports;
  std::vector<std::string> removals;  // strays, then the oldest reports beyond the bound
  for (auto& entry : folder.entries()) {
    if (isTemporaryFileName(entry.name) || S_ISDIR(entry.mode)) continue;
    const bool regular = S_ISREG(entry.mode);
    if (regular && (endsWith(entry.name, ".crash") || endsWith(entry.name, ".error"))) {
      reports.push_back({std::move(entry.name), entry.modifiedNanos});
    } else if (sweep && !(regular && isReportBeingWritten(entry.name))) {
      removals.push_back(std::move(entry.name));
    }
  }
  const std::size_t strays = removals.size();
  std::sort(reports.begin(), reports.end(),
            [](const Kept& a, const Kept& b) { return a.modified != b.modified ? a.modified < b.modified : a.name < b.name; });
  const std::size_t surplus = reports.size() > kMaxKept ? reports.size() - kMaxKept : 0;

  // The newest first, before the folder is cleared: however crowded it was, a report goes at once.
  for (std::size_t i = reports.size(); i-- > surplus;) {
    const std::string path = directory_ + "/" + reports[i].name;
    {
      std::lock_guard lock(mutex_);
      if (sending_.count(path)) continue;
    }
    // Claimed by another process over the same folder (or gone meanwhile): that one sends it.
    auto claim = FileClaim::take(path);
    if (!claim) continue;
    std::string problem;
    auto text = claim->read(kMaxReportBytes, &problem);
    std::optional<Value> body;
    if (text) body = readKeptReport(reports[i].name, *text, &problem);
    if (!body) {
      // Unreadable now and at every later launch: it would only crowd out the others.
      logLine("Zorvan error: dropping an unreadable crash report " + path + ": " + problem);
      claim->remove();
      continue;
    }
    send(std::move(claim), path, body->dump(-1, ' ', false, Value::error_handler_t::replace));
  }

  // What goes, in one batch with one flush of the folder.
  for (std::size_t i = 0; i < surplus; ++i) removals.push_back(std::move(reports[i].name));
  const std::size_t removed = folder.removeAll(removals);
  swept += std::min(removed, strays);
  if (swept > 0) logLine("Zorvan error: removed " + std::to_string(swept) + " files that were no crash reports");
}

void CrashReportUploader::send(std::unique_ptr<FileClaim> claim, const std::string& path, const std::string& body) {
  {
    std::lock_guard lock(mutex_);
    sending_.emplace(path, std::move(claim));
    ++busy_;
  }
  HttpRequest request;
  request.method = "POST";
  request.url = endpoint_;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = body;
  httpClient()->send(std::move(request), [weakSelf = weak_from_this(), path](HttpResult result) {
    auto self = weakSelf.lock();
    if (!self) return;
    const auto* response = std::get_if<HttpResponse>(&result);
    const long status = response ? response->status : 0;
    // The file work belongs on the uploader's own thread, not the HTTP client's.
    self->executor_.post([weakSelf, path, status, answered = response != nullptr] {
      if (auto self = weakSelf.lock()) self->finished(path, status, answered);
    });
  });
}

void CrashReportUploader::finished(const std::string& path, long status, bool answered) {
  std::unique_ptr<FileClaim> claim;
  {
    std::lock_guard lock(mutex_);
    if (auto it = sending_.find(path); it != sending_.end()) {
      claim = std::move(it->second);
      sending_.erase(it);
    }
  }
  const bool accepted = answered && status >= 200 && status < 300;
  const bool refused = answered && status >= 400 && status < 500 && status != 429;
  if (refused) logLine("Zorvan error: crash report refused with status " + std::to_string(status) + ", dropped");
  if ((accepted || refused) && claim) claim->remove();
  claim.reset();  // the claim ends only once the report is gone
  end();
}

}  // namespace zorvan::platform
