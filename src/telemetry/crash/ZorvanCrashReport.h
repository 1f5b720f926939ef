#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "core/config/ZorvanConfigProtocol.h"
#include "platform/crash/CrashReportUploader.h"
#include "telemetry/crash/ZorvanCrashReportProtocol.h"

namespace zorvan {

// Crash reports over the library's own crash reporter: custom values, the user id and a ring of
// crash-log lines kept for the fatal-signal handler, recorded errors sent as reports, and the
// reports of earlier crashes sent at launch to the crash ingestion service.
class ZorvanCrashReport : public ZorvanCrashReportProtocol {
 public:
  explicit ZorvanCrashReport(std::shared_ptr<ZorvanConfigProtocol> config) : config_(std::move(config)) {}

  // Installs the handler, sets "SDK version" and the user id, and sends the reports kept so far.
  void didFinishLaunching() override;
  void crashReportFatal() override {}
  void crashLog(const std::string& key, const std::string& text) override;
  void crashLogv(const std::string& format, const std::vector<Value>& arguments) override;
  void recordError(const Error& error) override;

  // Waits until the reports on their way have been answered (tests, and a game that exits).
  bool waitForUploads(std::chrono::milliseconds timeout);

 private:
  std::shared_ptr<platform::CrashReportUploader> uploader();

  [[maybe_unused]] std::shared_ptr<ZorvanConfigProtocol> config_;
  std::mutex mutex_;
  std::shared_ptr<platform::CrashReportUploader> uploader_;
};

}  // namespace zorvan
