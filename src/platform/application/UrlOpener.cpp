#include "platform/application/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include "platform/runtime/Executor.h"
#include "platform/runtime/ProcessInstance.h"

extern char** environ;

namespace zorvan::platform {

bool SystemUrlOpener::open(const std::string& absoluteUrl) {
  if (absoluteUrl.empty() || absoluteUrl.front() == '-') return false;  // never an option of the opener
  std::string program = "xdg-open";
  std::string argument = absoluteUrl;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped off the caller's thread; the opener returns once it has handed the address on.
  globalExecutor().post([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  });
  return true;
}

bool RecordingUrlOpener::open(const std::string& absoluteUrl) {
  std::lock_guard lock(mutex_);
  opened_.push_back(absoluteUrl);
  return answer_;
}

std::vector<std::string> RecordingUrlOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void RecordingUrlOpener::setAnswer(bool answer) {
  std::lock_guard lock(mutex_);
  answer_ = answer;
}

namespace {
ProcessInstance<UrlOpener>& installed() {
  static auto* instance = new ProcessInstance<UrlOpener>([] { return std::make_shared<SystemUrlOpener>(); });
  return *instance;
}
}  // namespace

std::shared_ptr<UrlOpener> urlOpener() { return installed().get(); }

void setUrlOpener(std::shared_ptr<UrlOpener> opener) { installed().set(std::move(opener)); }

}  // namespace zorvan::platform
