#pragma once

#include <memory>

#include "core/config/ZorvanConfigProtocol.h"
#include "core/standin/StandInJournal.h"
#include "telemetry/crash/ZorvanCrashReportProtocol.h"

namespace zorvan {

// Stand-in until the crash-reporting client exists: every call is only recorded.
class ZorvanCrashReport : public ZorvanCrashReportProtocol {
 public:
  explicit ZorvanCrashReport(std::shared_ptr<ZorvanConfigProtocol> config) : config_(std::move(config)) {}

  void didFinishLaunching() override { record("didFinishLaunching"); }
  void crashReportFatal() override { record("crashReportFatal"); }
  void crashLog(const std::string& key, const std::string& text) override { record("crashLog", key + ": " + text); }
  void crashLogv(const char*, va_list) override { record("crashLogv"); }
  void recordError(const Error& error) override { record("recordError", std::to_string(error.code())); }

 private:
  static void record(const std::string& operation, const std::string& detail = {}) {
    StandInJournal::record("ZorvanCrashReport", operation, detail);
  }
  [[maybe_unused]] std::shared_ptr<ZorvanConfigProtocol> config_;
};

}  // namespace zorvan
