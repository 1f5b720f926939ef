/*
 * Hands an address to the desktop once it passes a check. Both open overloads go through
 * isOpenable before the virtual launch, so implementations receive only accepted addresses. One
 * launch starts a shell, the other records the address under a mutex and gives a preset answer.
 * The opener in use sits in a process-wide holder and can be replaced.
 */
#include "platform/application/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/log/LogSink.h"
#include "platform/runtime/LibraryThread.h"
#include "platform/runtime/ProcessInstance.h"
#include "platform/runtime/RunLoop.h"
#include "platform/url/Url.h"

extern char** environ;

namespace zorvan::platform {

namespace {

// The scheme as it may be logged: its well-formed leading part, bounded.
std::string loggableScheme(const std::string& address) {
  std::string scheme;
  for (char c : address) {
    if (c == ':') return scheme.empty() ? "none" : scheme;
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') || scheme.size() >= 32) {
      break;
    }
    scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return "none";
}

}  // namespace

bool UrlOpener::isOpenable(const std::string& address) {
  if (address == kSettingsPageAddress) return true;
  auto url = Url::parse(address);
  if (!url || !url->scheme() || !url->host()) return false;
  std::string scheme;
  for (char c : *url->scheme()) scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  // rfind from position 0 tests the prefix only, so an address such as "http:page" is refused.
  return (scheme == "http" || scheme == "https") && url->resourceSpecifier().rfind("//", 0) == 0;
}

bool UrlOpener::open(const std::string& address) {
  if (!isOpenable(address)) {
    logSink()->write(LogLevel::error,
                     "Zorvan error: refused to open an address with scheme " + loggableScheme(address));
    return false;
  }
  return launch(address);
}

void UrlOpener::open(const std::string& address, std::function<void(bool opened)> completion) {
  const bool opened = open(address);
  // Posted for a refusal as well, so a caller waiting on the completion hears false too.
  if (completion) RunLoop::main().post([completion = std::move(completion), opened] { completion(opened); });
}

bool SystemUrlOpener::launch(const std::string& address) {
  std::string shell = "/bin/sh";
  std::string option = "-c";
  // The name after the script becomes $0 and the address $1; the quotes keep it one word. The
  // final & lets the shell exit without waiting for xdg-open.
  std::string script = "xdg-open \"$1\" >/dev/null 2>&1 </dev/null &";
  std::string name = "zorvan-open";
  std::string argument = address;
  char* argv[] = {shell.data(), option.data(), script.data(), name.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // Success means the shell was started, not that a browser opened the address.
  if (posix_spawn(&pid, shell.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  try {
    // The shell hands the address on and ends at once; its end is collected here.
    LibraryThread("zorvan.opener", [pid] {
      int status = 0;
      // A signal can interrupt the wait, which is then repeated so that the shell is still reaped.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).release();
  } catch (const std::system_error&) {
    // No thread to be had: the address was still handed on; the shell stays a zombie.
  }
  return true;
}

bool RecordingUrlOpener::launch(const std::string& address) {
  std::lock_guard lock(mutex_);
  opened_.push_back(address);
  return answer_;
}

std::vector<std::string> RecordingUrlOpener::opened() const {
  std::lock_guard lock(mutex_);
  // Copied while the lock is held, so later launches don't change the caller's list.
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
