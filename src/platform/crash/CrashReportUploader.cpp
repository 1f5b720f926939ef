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
#include "platform/http/HttpClient.h"
#include "platform/log/LogSink.h"

namespace zorvan::platform {
namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct Kept {
  std::string path;
  std::int64_t modified;
};

// The reports in the directory, oldest first.
std::vector<Kept> keptReports(const std::string& directory) {
  std::vector<Kept> reports;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return reports;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!endsWith(name, ".crash") && !endsWith(name, ".error")) continue;
    const std::string path = directory + "/" + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    reports.push_back({path, static_cast<std::int64_t>(info.st_mtime)});
  }
  closedir(dir);
  std::sort(reports.begin(), reports.end(),
            [](const Kept& a, const Kept& b) { return a.modified != b.modified ? a.modified < b.modified : a.path < b.path; });
  return reports;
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

void CrashReportUploader::sendPending() {
  begin();
  executor_.post([weakSelf = weak_from_this()] {
    if (auto self = weakSelf.lock()) {
      self->pass();
      self->end();
    }
  });
}

void CrashReportUploader::launch(std::function<void()> prepare) {
  begin();
  executor_.post([weakSelf = weak_from_this(), prepare = std::move(prepare)] {
    if (auto self = weakSelf.lock()) {
      createPrivateDirectories(self->directory_);
      self->sweep();
      if (prepare) prepare();
      self->pass();
      self->end();
    }
  });
}

void CrashReportUploader::submit(Value report) {
  begin();
  executor_.post([weakSelf = weak_from_this(), report = std::move(report)] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (createPrivateDirectories(self->directory_)) {
      const std::string name = "error-" + std::to_string(std::time(nullptr)) + "-" + std::to_string(++self->written_) + ".error";
      std::string error;
      const std::string body = report.dump(-1, ' ', false, Value::error_handler_t::replace);
      if (!replaceFileAtomically(self->directory_ + "/" + name, body, &error)) {
        logLine("Zorvan error: cannot keep an error report: " + error);
      }
    }
    self->pass();
    self->end();
  });
}

bool CrashReportUploader::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [&] { return busy_ == 0; });
}

void CrashReportUploader::sweep() {
  std::size_t removed = removeStaleTemporaries(directory_);
  std::vector<std::string> strays;
  if (DIR* dir = opendir(directory_.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || isTemporaryFileName(name)) continue;
      struct stat info {};
      if (lstat((directory_ + "/" + name).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
      const bool report = endsWith(name, ".crash") || endsWith(name, ".error") || isReportBeingWritten(name);
      if (!report || !S_ISREG(info.st_mode)) strays.push_back(name);
    }
    closedir(dir);
  }
  for (const auto& name : strays) removed += removeFileDurably(directory_ + "/" + name) ? 1 : 0;
  if (removed > 0) logLine("Zorvan error: removed " + std::to_string(removed) + " files that were no crash reports");
}

void CrashReportUploader::pass() {
  auto reports = keptReports(directory_);
  while (reports.size() > kMaxKept) {
    removeFileDurably(reports.front().path);
    reports.erase(reports.begin());
  }
  for (const auto& report : reports) {
    {
      std::lock_guard lock(mutex_);
      if (sending_.count(report.path)) continue;
    }
    // Claimed by another process over the same folder (or gone meanwhile): that one sends it.
    auto claim = FileClaim::take(report.path);
    if (!claim) continue;
    std::string problem;
    auto text = claim->read(kMaxReportBytes, &problem);
    std::optional<Value> body;
    if (text) body = readKeptReport(report.path.substr(report.path.rfind('/') + 1), *text, &problem);
    if (!body) {
      // Unreadable now and at every later launch: it would only crowd out the others.
      logLine("Zorvan error: dropping an unreadable crash report " + report.path + ": " + problem);
      claim->remove();
      continue;
    }
    send(std::move(claim), body->dump(-1, ' ', false, Value::error_handler_t::replace));
  }
}

void CrashReportUploader::send(std::unique_ptr<FileClaim> claim, const std::string& body) {
  const std::string path = claim->path();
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
