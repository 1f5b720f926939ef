/*
 * Decides which values user defaults may store and holds the one store the whole process shares.
 * The depth and null rules sit in one recursive check, which the write path reaches through
 * acceptForStorage() and the decoder of stored bytes through hasStoredForm(). The get, replace and
 * flush functions work on one holder, whose factory starts an SQLite store in the application's
 * data directory.
 */
#include "platform/defaults/UserDefaults.h"

#include <utility>

#include "platform/application/Application.h"
#include "platform/defaults/SqliteUserDefaults.h"
#include "platform/log/LogSink.h"
#include "platform/runtime/ProcessInstance.h"

namespace zorvan::platform {

namespace {

// The top value is at depth 0 and each array or object adds one: a number inside 256 nested arrays
// passes, one inside 257 is refused. Testing the depth before descending also bounds this
// recursion.
bool storable(const Value& value, int depth) {
  if (depth > kMaxStoredDepth) return false;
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

ProcessInstance<UserDefaults>& standard() {
  static auto* instance = new ProcessInstance<UserDefaults>([]() -> std::shared_ptr<UserDefaults> {
    // Writes made just before the game returns from main reach the disk in the exit sequence.
    return SqliteUserDefaults::start(Application::current()->dataDirectoryPath() + "/UserDefaults.sqlite");
  });
  return *instance;
}

}  // namespace

bool hasStoredForm(const Value& value) { return storable(value, 0); }

bool acceptForStorage(const std::string& key, const Value& value) {
  if (hasStoredForm(value)) return true;
  logSink()->write(LogLevel::error, "Zorvan error: user defaults: the value for key \"" + key +
                                        "\" has no stored form (a null, or nested too deep); it was not stored");
  return false;
}

std::shared_ptr<UserDefaults> standardUserDefaults() { return standard().get(); }

void setStandardUserDefaults(std::shared_ptr<UserDefaults> defaults) { standard().set(std::move(defaults)); }

bool flushStandardUserDefaults(std::chrono::milliseconds timeout) {
  // With no store there is nothing to write, so that counts as success.
  auto defaults = standard().existing();
  return !defaults || defaults->flush(timeout);
}

}  // namespace zorvan::platform
