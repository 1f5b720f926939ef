#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvan::platform {

// The process's fatal-signal handler (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT). On a crash it
// writes one report into the report directory with async-signal-safe calls only: the signal, its
// code and fault address, the interrupted instruction and the stack's return addresses, each with
// its module's path and load address, the crash-log ring, the custom values and the user id. It
// then hands the signal to the handler that was installed before it (the game's own, or the
// default action).
//
// The ring, the values and the user id live in fixed memory that the handler reads without a
// lock; writers take a lock among themselves and publish each slot only once it is whole.
// The handler runs on the crashing thread's alternate signal stack, so that a stack overflow is
// reported too: every thread of the library sets one up as it starts, and a game's thread through
// ZorvanSDK::prepareThreadForCrashReports() (see AlternateSignalStack.h).
class CrashHandler {
 public:
  static constexpr std::size_t kRingLines = 64;
  static constexpr std::size_t kLineBytes = 512;
  static constexpr std::size_t kValueSlots = 32;
  static constexpr std::size_t kKeyBytes = 64;
  static constexpr std::size_t kValueBytes = 256;
  static constexpr std::size_t kMaxFrames = 64;

  // Installs the handlers once; a later call only moves the report directory. False when the
  // directory's path is too long to keep. The directory need not exist yet: a crash makes it.
  static bool install(const std::string& reportDirectory, std::string_view libraryVersion);
  static bool installed();

  // One crash-log line (cut at kLineBytes; line breaks become blanks); the oldest goes when full.
  static void log(std::string_view line);
  // A custom value; the same key replaces its value. Beyond kValueSlots keys a new key is dropped.
  static void setCustomValue(std::string_view key, std::string_view value);
  static void setUserId(const std::optional<std::string>& userId);

  struct Context {
    std::vector<std::string> log;  // oldest first
    std::vector<std::pair<std::string, std::string>> customValues;
    std::optional<std::string> userId;
  };
  // What a report written now would carry (the non-fatal reports send it too).
  static Context context();
};

}  // namespace zorvan::platform
