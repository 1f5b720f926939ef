#include "platform/application/Application.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "platform/application/PropertyList.h"
#include "platform/files/FileSystem.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/ProcessInstance.h"

namespace zorvan::platform {

namespace {

// Used for the data directory when the property list names no usable identifier.
constexpr const char* kUnidentifiedBundle = "unidentified.application";

void logError(const std::string& text) { logSink()->write(LogLevel::error, "Zorvan error: " + text); }

ProcessInstance<Application>& running() {
  static auto* instance = new ProcessInstance<Application>([] {
    return std::make_shared<Application>(Application::defaultApplicationDirectory(), Application::defaultDataHome());
  });
  return *instance;
}

}  // namespace

Application::Application(std::string applicationDirectory, std::string dataHome)
    : applicationDirectory_(std::move(applicationDirectory)), info_(Value::object()), mainBundle_(applicationDirectory_) {
  std::string problem;
  if (auto info = readPropertyListFile(applicationDirectory_ + "/Info.plist", &problem)) {
    if (info->is_object()) {
      info_ = std::move(*info);
    } else {
      logError("Info.plist of " + applicationDirectory_ + " is not a dictionary");
    }
  } else {
    logError("the application's Info.plist could not be read: " + problem);
  }
  auto id = bundleIdentifier();
  std::string folder = kUnidentifiedBundle;
  if (id && isSafeFileName(*id, 255)) {  // it becomes a directory name
    folder = *id;
  } else {
    logError(std::string("the application's Info.plist has no usable CFBundleIdentifier; its data is kept under ") +
             kUnidentifiedBundle);
  }
  dataDirectory_ = dataHome + "/zorvan/" + folder;
}

std::shared_ptr<Application> Application::current() { return running().get(); }

void Application::setCurrent(std::shared_ptr<Application> application) { running().set(std::move(application)); }

std::string Application::defaultApplicationDirectory() {
  if (const char* setting = std::getenv("ZORVAN_APP_DIR"); setting && *setting) return setting;
  return executableDirectory().value_or(".");
}

std::string Application::defaultDataHome() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

std::optional<Value> Application::infoValue(const std::string& key) const {
  auto it = info_.find(key);
  if (it == info_.end()) return std::nullopt;
  return *it;
}

std::optional<std::string> Application::bundleIdentifier() const {
  auto it = info_.find("CFBundleIdentifier");
  if (it == info_.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string Application::dataDirectory() const {
  if (!createPrivateDirectories(dataDirectory_)) logError("cannot create the data directory " + dataDirectory_);
  return dataDirectory_;
}

std::string Application::documentsDirectory() const {
  const std::string documents = documentsDirectoryPath();
  if (!createPrivateDirectories(documents)) logError("cannot create the documents directory " + documents);
  return documents;
}

}  // namespace zorvan::platform
