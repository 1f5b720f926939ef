#include "telemetry/crash/ZorvanCrashReport.h"

#include <zorvan/ZorvanVersion.h>

#include <ctime>

#include "core/device/Device.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/application/Application.h"
#include "platform/crash/CrashHandler.h"
#include "platform/json/BoundedJson.h"
#include "platform/secrets/SecretKeys.h"
#include "platform/secrets/SecretMasking.h"
#include "telemetry/crash/CrashLogFormat.h"

namespace zorvan {
namespace {

constexpr const char* kReportFolder = "/crash_reports";

Value contextValue() {
  auto context = platform::CrashHandler::context();
  Value report{{"log", context.log}, {"custom_values", Value::object()}};
  for (const auto& [key, value] : context.customValues) report["custom_values"][key] = value;
  if (context.userId) report["user_id"] = *context.userId;
  return report;
}

}  // namespace

std::shared_ptr<platform::CrashReportUploader> ZorvanCrashReport::uploader() {
  std::lock_guard lock(mutex_);
  if (!uploader_) {
    // Only the path: the uploader's thread and the crash handler make the folder.
    const std::string directory = platform::Application::current()->dataDirectoryPath() + kReportFolder;
    uploader_ = std::make_shared<platform::CrashReportUploader>(directory, serviceAddresses().crashReports + "api/reports");
  }
  return uploader_;
}

void ZorvanCrashReport::didFinishLaunching() {
  auto reports = uploader();
  platform::CrashHandler::install(reports->directory(), kZorvanSdkVersion);
  platform::CrashHandler::setCustomValue("SDK version", kZorvanSdkVersion);
  // The folder, the device's identifier (its files) and the earlier reports are the disk's work.
  reports->launch([] { platform::CrashHandler::setUserId(deviceId()); });
}

void ZorvanCrashReport::crashLog(const std::string& key, const std::string& text) {
  // A secret under its own key, or written into the text, stays out of the report.
  platform::CrashHandler::log(platform::maskSecretsInText(key + ": " + (platform::isSecretKey(key) ? std::string() : text)));
}

void ZorvanCrashReport::crashLogv(const std::string& format, const std::vector<Value>& arguments) {
  platform::CrashHandler::log(platform::maskSecretsInText(formatCrashLog(format, arguments)));
}

void ZorvanCrashReport::recordError(const Error& error) {
  Value report = contextValue();
  report["kind"] = "error";
  report["sdk_version"] = kZorvanSdkVersion;
  report["time"] = static_cast<std::int64_t>(std::time(nullptr));
  report["error"] = Value{{"domain", error.domain()},
                          {"code", error.code()},
                          {"description", error.localizedDescription()},
                          {"user_info", Value::object()}};
  // The user information may come from a server or from the game: taken only when it fits the
  // nesting limit two levels below the report's top (the next launch reads it within that limit).
  if (platform::withinNestingLimit(error.userInfo(), platform::kMaxNestingDepth - 2)) {
    report["error"]["user_info"] = error.userInfo();
  }
  platform::maskSecretsInValue(report);
  uploader()->submit(std::move(report));
}

bool ZorvanCrashReport::waitForUploads(std::chrono::milliseconds timeout) { return uploader()->waitIdle(timeout); }

}  // namespace zorvan
