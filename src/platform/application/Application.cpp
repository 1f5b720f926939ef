/*
 * Locates the running game's files and its data folder, and answers questions about its property
 * list. The constructor starts load on a background thread, and loaded() is the one gate to the
 * result, so infoValue, bundleIdentifier and the directory getters may block until it is there.
 * The process-wide instance comes from running(), which current and setCurrent share. Failures are
 * logged and replaced by fallbacks, so a missing property list still leaves a usable data path.
 */
#include "platform/application/Application.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/application/PropertyList.h"
#include "platform/files/FileSystem.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/ProcessInstance.h"
#include "platform/runtime/PublishedOnce.h"

namespace zorvan::platform {

namespace {

// How long a question waits for the reading thread before it reads the file itself.
constexpr std::chrono::seconds kReadingWait{2};
// Used for the data directory when the property list names no usable identifier.
constexpr const char* kUnidentifiedBundle = "unidentified.application";

void logError(const std::string& text) { logSink()->write(LogLevel::error, "Zorvan error: " + text); }

// The instance is allocated once and never deleted, so it stays usable by code that runs while
// static objects are destroyed at exit.
ProcessInstance<Application>& running() {
  static auto* instance = new ProcessInstance<Application>([] {
    return std::make_shared<Application>(Application::defaultApplicationDirectory(), Application::defaultDataHome());
  });
  return *instance;
}

}  // namespace

class Application::Loading : public PublishedOnce<Loaded> {};

// mainBundle_ is built from the member, because the parameter has already been moved from; that
// relies on applicationDirectory_ being declared before it.
Application::Application(std::string applicationDirectory, std::string dataHome)
    : applicationDirectory_(std::move(applicationDirectory)),
      dataHome_(std::move(dataHome)),
      mainBundle_(applicationDirectory_),
      loading_(std::make_shared<Loading>()) {
  // The task holds copies of both paths and no pointer to this object, so the reading may outlive
  // the Application.
  Loading::makeInBackground(loading_, "zorvan.app",
                            [directory = applicationDirectory_, dataHome = dataHome_] { return load(directory, dataHome); });
}

Application::Loaded Application::load(const std::string& applicationDirectory, const std::string& dataHome) {
  // info starts as an empty dictionary and stays one after a failed read, so the find below works
  // in either case.
  Loaded loaded{Value::object(), {}};
  std::string problem;
  if (auto info = readPropertyListFile(applicationDirectory + "/Info.plist", &problem)) {
    if (info->is_object()) {
      loaded.info = std::move(*info);
    } else {
      logError("Info.plist of " + applicationDirectory + " is not a dictionary");
    }
  } else {
    logError("the application's Info.plist could not be read: " + problem);
  }
  auto id = loaded.info.find("CFBundleIdentifier");
  std::string folder = kUnidentifiedBundle;
  // With data home "/data" and the identifier "com.example.game" the result is
  // "/data/zorvan/com.example.game". An identifier that is absent, not text or refused as a file
  // name selects the fallback folder.
  if (id != loaded.info.end() && id->is_string() && isSafeFileName(id->get<std::string>(), 255)) {
    folder = id->get<std::string>();  // it becomes a directory name
  } else {
    logError(std::string("the application's Info.plist has no usable CFBundleIdentifier; its data is kept under ") +
             kUnidentifiedBundle);
  }
  loaded.dataDirectory = dataHome + "/zorvan/" + folder;
  return loaded;
}

const Application::Loaded& Application::loaded() const {
  return loading_->get(kReadingWait, [&] { return load(applicationDirectory_, dataHome_); });
}

std::shared_ptr<Application> Application::current() { return running().get(); }

void Application::setCurrent(std::shared_ptr<Application> application) { running().set(std::move(application)); }

std::string Application::defaultApplicationDirectory() {
  // A variable set to the empty text counts as unset.
  if (const char* setting = std::getenv("ZORVAN_APP_DIR"); setting && *setting) return setting;
  return executableDirectory().value_or(".");
}

std::string Application::defaultDataHome() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to the password database, and then to "/tmp".
  if (!home || !*home) {
    const passwd* entry = getpwuid(getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

std::optional<Value> Application::infoValue(const std::string& key) const {
  const Value& info = infoDictionary();
  auto it = info.find(key);
  if (it == info.end()) return std::nullopt;
  return *it;
}

// The text is returned as the property list has it, even if load refused it as a folder name.
std::optional<std::string> Application::bundleIdentifier() const {
  const Value& info = infoDictionary();
  auto it = info.find("CFBundleIdentifier");
  if (it == info.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string Application::dataDirectory() const {
  const std::string& directory = dataDirectoryPath();
  // A failed creation is only logged; the path is returned regardless, so callers meet the failure
  // when they use it.
  if (!createPrivateDirectories(directory)) logError("cannot create the data directory " + directory);
  return directory;
}

std::string Application::documentsDirectory() const {
  const std::string documents = documentsDirectoryPath();
  if (!createPrivateDirectories(documents)) logError("cannot create the documents directory " + documents);
  return documents;
}

}  // namespace zorvan::platform
