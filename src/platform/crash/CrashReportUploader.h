#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <zorvan/Value.h>

#include "platform/crash/CrashReportFile.h"
#include "platform/files/FileClaim.h"
#include "platform/files/OwnFolder.h"
#include "platform/runtime/Executor.h"

namespace zorvan::platform {

// Sends the reports kept in the report directory to the crash ingestion endpoint, off the
// caller's thread: the crash reports the fatal-signal handler left there ("*.crash") and the
// recorded errors ("*.error", JSON). An accepted report (2xx) is removed, a refused one (4xx but
// 429) is removed with a log line, any other outcome (429 included) keeps it for the next pass. At most kMaxKept reports
// are kept; beyond that the oldest go, in one batch after the newest were sent, whatever their number.
// The folder is an OwnFolder: when it (or the data folder) is a symbolic link it is not used, with
// one log line, and a recorded error is sent from memory without being kept.
class CrashReportUploader : public std::enable_shared_from_this<CrashReportUploader> {
 public:
  static constexpr std::size_t kMaxKept = 16;
  static constexpr std::size_t kMaxReportBytes = kMaxKeptReportBytes;

  CrashReportUploader(std::string directory, std::string endpoint);
  ~CrashReportUploader();

  // One pass over the directory. Reports already on their way are not sent twice.
  void sendPending();
  // The launch's work, on the uploader's thread in this order: the directory made and cleared of
  // what is no report (temporaries of killed writers, anything else), `prepare` run, then a pass
  // as sendPending() makes.
  void launch(std::function<void()> prepare);
  // Keeps the report (a JSON object) in the directory, then sends what is pending.
  void submit(Value report);
  // Waits until no pass, write or request is left (tests, and a game that exits).
  bool waitIdle(std::chrono::milliseconds timeout);

  const std::string& directory() const { return directory_; }

 private:
  std::optional<OwnFolder> openFolder();
  // One pass over the folder; with `sweep`, what is no report goes too.
  void pass(const OwnFolder& folder, bool sweep);
  void send(std::unique_ptr<FileClaim> claim, const std::string& path, const std::string& body);
  void finished(const std::string& path, long status, bool answered);
  void begin();
  void end();

  const std::string directory_;
  const std::string endpoint_;
  Executor executor_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t busy_ = 0;
  std::map<std::string, std::unique_ptr<FileClaim>> sending_;  // by path; touched on the uploader's thread
  std::uint64_t written_ = 0;
  bool folderRefusalLogged_ = false;  // touched on the uploader's thread
};

}  // namespace zorvan::platform
