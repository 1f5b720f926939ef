#include "platform/crash/CrashReportUploader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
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
    std::string error;
    auto text = readRegularFile(report.path, kMaxReportBytes, &error);
    std::optional<Value> body;
    if (text && endsWith(report.path, ".crash")) {
      body = parseCrashReport(*text);
    } else if (text) {
      Value parsed = Value::parse(*text, nullptr, false);
      if (parsed.is_object()) body = std::move(parsed);
    }
    if (!body) {
      // Unreadable now and at every later launch: it would only crowd out the others.
      logLine("Zorvan error: dropping an unreadable crash report " + report.path + (error.empty() ? "" : ": " + error));
      removeFileDurably(report.path);
      continue;
    }
    send(report.path, body->dump(-1, ' ', false, Value::error_handler_t::replace));
  }
}

void CrashReportUploader::send(const std::string& path, const std::string& body) {
  {
    std::lock_guard lock(mutex_);
    sending_.insert(path);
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
  if (answered && status >= 200 && status < 300) {
    removeFileDurably(path);
  } else if (answered && status >= 400 && status < 500) {
    logLine("Zorvan error: crash report refused with status " + std::to_string(status) + ", dropped");
    removeFileDurably(path);
  }
  {
    std::lock_guard lock(mutex_);
    sending_.erase(path);
  }
  end();
}

}  // namespace zorvan::platform
