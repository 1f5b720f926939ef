#include "platform/defaults/UserDefaults.h"

#include <mutex>
#include <utility>

#include "platform/application/Application.h"
#include "platform/defaults/SqliteUserDefaults.h"
#include "platform/log/LogSink.h"

namespace zorvan::platform {

namespace {

// Deeper values are refused: the encoders recurse, and no real setting nests like this.
constexpr int kMaxDepth = 256;

bool storable(const Value& value, int depth) {
  if (depth > kMaxDepth) return false;
  switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
      return false;
    case Value::value_t::object:
    case Value::value_t::array:
      for (const auto& item : value) {
        if (!storable(item, depth + 1)) return false;
      }
      return true;
    default:
      return true;
  }
}

std::mutex& standardMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::shared_ptr<UserDefaults>& standardInstance() {
  static auto* d = new std::shared_ptr<UserDefaults>;
  return *d;
}

}  // namespace

bool hasStoredForm(const Value& value) { return storable(value, 0); }

bool acceptForStorage(const std::string& key, const Value& value) {
  if (hasStoredForm(value)) return true;
  logSink()->write(LogLevel::error, "Zorvan error: user defaults: the value for key \"" + key +
                                        "\" has no stored form (a null, or nested too deep); it was not stored");
  return false;
}

std::shared_ptr<UserDefaults> standardUserDefaults() {
  std::lock_guard lock(standardMutex());
  auto& instance = standardInstance();
  if (!instance) {
    auto application = Application::current();
    instance = SqliteUserDefaults::open(application->dataDirectory() + "/UserDefaults.sqlite").defaults;
  }
  return instance;
}

void setStandardUserDefaults(std::shared_ptr<UserDefaults> defaults) {
  std::shared_ptr<UserDefaults> previous;
  {
    std::lock_guard lock(standardMutex());
    previous = std::exchange(standardInstance(), std::move(defaults));
  }
  // The previous instance (and its writer) is released outside the lock.
}

}  // namespace zorvan::platform
