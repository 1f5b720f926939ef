/*
 * Keeps recent log lines, key/value pairs and a user id in fixed memory while the process runs,
 * and writes them with a stack trace to a text file when a fatal signal arrives. Ordinary calls
 * write that memory under one lock and publish each entry with a release store; the signal handler
 * reads it with acquire loads and takes no lock, since the crashing thread may hold it. The
 * handler writes a temporary file, renames it once it is whole, then restores the earlier signal
 * action. Logging and setting values work before install, but no report is written until install
 * has stored a directory.
 */
#include "platform/crash/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/crash/AlternateSignalStack.h"

namespace zorvan::platform {
namespace {

// The position in this array is also the index into State::previous, which install fills and
// onFatalSignal reads through indexOf.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr std::size_t kPathBytes = 1024;
constexpr std::size_t kModulePathBytes = 512;

struct Line {
  std::atomic<std::uint32_t> length{0};  // 0 while being written
  // Not null-terminated: a full line uses all the bytes, so readers must go by length.
  char text[CrashHandler::kLineBytes];
};

// A slot is free while ready is false. Once taken it keeps its key for the life of the process,
// and ready drops again only while the value is replaced. Unlike Line::length, valueLength is the
// plain length, because ready already says whether the slot counts.
struct ValueSlot {
  std::atomic<bool> ready{false};
  char key[CrashHandler::kKeyBytes];
  std::uint32_t keyLength = 0;
  std::atomic<std::uint32_t> valueLength{0};
  bool writing = false;
  char value[CrashHandler::kValueBytes];
};

// Everything the handler reads: fixed memory, never freed, written only under the writers' lock.
struct State {
  std::mutex writers;
  std::atomic<bool> installed{false};
  // Set by the first fatal signal and never cleared, so a process writes at most one report.
  std::atomic<bool> handling{false};
  struct sigaction previous[kSignalCount];
  char directory[kPathBytes] = {};
  // 0 means no usable directory, and writeReport then gives up.
  std::atomic<std::size_t> directoryLength{0};
  char version[32] = {};
  Line ring[CrashHandler::kRingLines];
  std::atomic<std::uint64_t> ringNext{0};
  ValueSlot values[CrashHandler::kValueSlots];
  char userId[CrashHandler::kValueBytes] = {};
  // 0 for no user id, otherwise the id's length plus one, so that an empty id can be told from
  // none.
  std::atomic<std::uint32_t> userIdLength{0};
  // The handler's own scratch memory, not its stack.
  void* frames[CrashHandler::kMaxFrames];
  std::uintptr_t frameBase[CrashHandler::kMaxFrames + 1];
  char framePath[CrashHandler::kMaxFrames + 1][kModulePathBytes];
  char mapsChunk[4096];
  char mapsLine[1024];
};

// Allocated once and never deleted, so a crash during static destruction still finds it intact.
// install calls this before it registers the handler, so the allocation never happens inside a
// signal.
State& state() {
  static auto* s = new State;
  return *s;
}

// Copies at most capacity bytes; line breaks and tabs become blanks so each entry stays one line.
std::size_t copyFlat(char* out, std::size_t capacity, std::string_view text) {
  const std::size_t n = text.size() < capacity ? text.size() : capacity;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    // The report holds one entry per line and splits a custom key from its value at the first tab,
    // so neither character may survive in stored text.
    out[i] = (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  }
  return n;
}

// --- async-signal-safe writing ---

struct Out {
  explicit Out(int descriptor) : fd(descriptor) {}
  int fd;
  // Nothing flushes this on destruction: whoever uses Out must call flush before closing the
  // descriptor.
  char buffer[512];
  std::size_t used = 0;

  void flush() {
    std::size_t done = 0;
    while (done < used) {
      // write may take only part of the data, so the loop goes on from the first byte not yet
      // written. An interrupted call is repeated; after any other error the rest of the buffer is
      // dropped.
      const ssize_t n = ::write(fd, buffer + done, used - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    used = 0;
  }
  void put(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      if (used == sizeof buffer) flush();
      buffer[used++] = text[i];
    }
  }
  void put(const char* text) { put(text, std::strlen(text)); }
  void decimal(std::uint64_t value, bool negative = false) {
    // Digits are produced lowest first and put out in reverse. The largest 64-bit value has 20
    // digits, and the do-while makes zero print as "0".
    char digits[24];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    if (negative) put("-", 1);
    while (n > 0) put(&digits[--n], 1);
  }
  void signedDecimal(long long value) {
    if (value < 0) {
      // Negating the smallest long long directly would overflow, so one is added before and after
      // the sign change: -6 becomes 5, then 6, printed as "-6".
      decimal(static_cast<std::uint64_t>(-(value + 1)) + 1, true);
    } else {
      decimal(static_cast<std::uint64_t>(value));
    }
  }
  void hex(std::uintptr_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char digits[2 * sizeof(std::uintptr_t)];
    std::size_t n = 0;
    do {
      digits[n++] = kDigits[value & 0xF];
      value >>= 4;
    } while (value != 0);
    put("0x", 2);
    while (n > 0) put(&digits[--n], 1);
  }
};

// Appends from index `at`, which must be below capacity, and returns the new end. Text that does
// not fit is cut, leaving room for the terminator.
std::size_t appendText(char* out, std::size_t at, std::size_t capacity, const char* text) {
  while (*text && at + 1 < capacity) out[at++] = *text++;
  out[at] = '\0';
  return at;
}

std::size_t appendNumber(char* out, std::size_t at, std::size_t capacity, std::uint64_t value) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0 && at + 1 < capacity) out[at++] = digits[--n];
  out[at] = '\0';
  return at;
}

// Moves p to the first character that is no lowercase hex digit and answers false if there was no
// digit at all. For "1f-" the value goes 1, then 1 * 16 + 15 = 31, and p stops at the dash.
bool parseHex(const char*& p, std::uintptr_t& value) {
  value = 0;
  const char* start = p;
  for (;; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<std::uintptr_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value = value * 16 + static_cast<std::uintptr_t>(c - 'a' + 10);
    } else {
      break;
    }
  }
  return p != start;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
void matchMapsLine(State& s, std::size_t frameCount, const char* line) {
  const char* p = line;
  std::uintptr_t start = 0, end = 0, offset = 0;
  if (!parseHex(p, start) || *p++ != '-' || !parseHex(p, end) || *p++ != ' ') return;
  while (*p && *p != ' ') ++p;  // permissions
  if (*p++ != ' ' || !parseHex(p, offset)) return;
  for (int field = 0; field < 2; ++field) {  // device, inode
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  while (*p == ' ') ++p;
  const char* path = p;
  // A mapping without a path names no module; a frame inside it keeps base 0 and is reported with
  // "?".
  if (*path == '\0') return;
  for (std::size_t i = 0; i < frameCount; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(s.frames[i]);
    // The end address is exclusive. A base other than 0 marks a frame that an earlier line has
    // already resolved.
    if (address < start || address >= end || s.frameBase[i] != 0) continue;
    // Where offset 0 of the file would lie in memory: a mapping at 0x5021000 with file offset
    // 0x21000 gives 0x5000000.
    s.frameBase[i] = start - offset;
    std::size_t n = 0;
    while (path[n] && n + 1 < kModulePathBytes) {
      s.framePath[i][n] = path[n];
      ++n;
    }
    s.framePath[i][n] = '\0';
  }
}

// Finds each frame's module in /proc/self/maps, read with plain system calls.
void resolveModules(State& s, std::size_t frameCount) {
  // matchMapsLine takes base 0 as "not found yet", so this must run before the first line is
  // matched.
  for (std::size_t i = 0; i < frameCount; ++i) {
    s.frameBase[i] = 0;
    s.framePath[i][0] = '\0';
  }
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::size_t lineLength = 0;
  bool overlong = false;
  for (;;) {
    // A chunk may end in the middle of a line, so mapsLine and lineLength carry over from one read
    // to the next.
    const ssize_t n = ::read(fd, s.mapsChunk, sizeof s.mapsChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = s.mapsChunk[i];
      if (c == '\n') {
        s.mapsLine[lineLength] = '\0';
        if (!overlong) matchMapsLine(s, frameCount, s.mapsLine);
        lineLength = 0;
        overlong = false;
      } else if (lineLength + 1 < sizeof s.mapsLine) {
        s.mapsLine[lineLength++] = c;
      } else {
        // The rest of a line too long for mapsLine is skipped, and the flag keeps its cut-off
        // start from being matched.
        overlong = true;
      }
    }
  }
  ::close(fd);
}

// Takes the program counter from the registers saved at the signal. 0 means unknown (no context or
// another processor), and writeReport then leaves that frame out.
std::uintptr_t interruptedInstruction(void* context) {
  if (!context) return 0;
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

// Makes the first `length` bytes of `path` a directory, with its missing parents (0700), using
// mkdir alone; `path` is restored.
void makeDirectories(char* path, std::size_t length) {
  // Starts at 1 so that a leading slash does not give an empty path. For "/a/b" with length 4 it
  // makes "/a" at 2 and "/a/b" at 4. A failed mkdir is ignored, as the folder may exist already;
  // the caller's next open shows whether it worked.
  for (std::size_t at = 1; at <= length; ++at) {
    if (at < length && path[at] != '/') continue;
    const char kept = path[at];
    path[at] = '\0';
    (void)::mkdir(path, 0700);
    path[at] = kept;
  }
}

void writeReport(State& s, int signal, siginfo_t* info, void* context) {
  const std::size_t directoryLength = s.directoryLength.load(std::memory_order_acquire);
  if (directoryLength == 0) return;
  // The directory takes at most 1023 bytes, and the file name added below at most 54, even with
  // two 20-digit numbers.
  char path[kPathBytes + 64];
  char finalPath[kPathBytes + 64];
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::size_t at = 0;
  for (; at < directoryLength && at + 1 < sizeof path; ++at) path[at] = s.directory[at];
  path[at] = '\0';
  // A link in the report folder's place, or the data folder's, leads elsewhere: no report is
  // written through it.
  struct stat folder {};
  if (::lstat(path, &folder) == 0 && !S_ISDIR(folder.st_mode)) return;
  // Walks back to the last slash and tests the parent folder: for "/data/reports" that is "/data".
  // The path is cut there for the call and then restored.
  for (std::size_t slash = at; slash-- > 1;) {
    if (path[slash] != '/') continue;
    path[slash] = '\0';
    const bool linked = ::lstat(path, &folder) == 0 && !S_ISDIR(folder.st_mode);
    path[slash] = '/';
    if (linked) return;
    break;
  }
  at = appendText(path, at, sizeof path, "/crash-");
  at = appendNumber(path, at, sizeof path, static_cast<std::uint64_t>(now.tv_sec));
  at = appendText(path, at, sizeof path, "-");
  // The uploader reads this pid back from the ".tmp" name to tell whether the writing process is
  // still alive, so it must stay the last part before the suffix.
  at = appendNumber(path, at, sizeof path, static_cast<std::uint64_t>(::getpid()));
  std::memcpy(finalPath, path, at + 1);
  appendText(path, at, sizeof path, ".tmp");
  appendText(finalPath, at, sizeof finalPath, ".crash");

  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && errno == ENOENT) {
    // The launch makes the directory on a thread of its own; a crash may come first.
    makeDirectories(path, directoryLength);
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  if (fd < 0) return;
  Out out(fd);
  // parseCrashReport compares this first line exactly and refuses the report if it differs.
  out.put("zorvan-crash-report 1\nversion: ");
  out.put(s.version);
  out.put("\ntime: ");
  out.decimal(static_cast<std::uint64_t>(now.tv_sec));
  out.put("\nsignal: ");
  out.decimal(static_cast<std::uint64_t>(signal));
  out.put("\ncode: ");
  out.signedDecimal(info ? info->si_code : 0);
  out.put("\nfault_address: ");
  out.hex(info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
  out.put("\n");

  // The interrupted instruction first, then the return addresses of the stack.
  std::size_t count = 0;
  if (const auto pc = interruptedInstruction(context)) s.frames[count++] = reinterpret_cast<void*>(pc);
  // The limit shrinks by one when the interrupted instruction took the first place, so frames is
  // never overrun.
  const int unwound = ::backtrace(s.frames + count, static_cast<int>(CrashHandler::kMaxFrames - count));
  if (unwound > 0) count += static_cast<std::size_t>(unwound);
  resolveModules(s, count);
  for (std::size_t i = 0; i < count; ++i) {
    out.put("frame: ");
    out.hex(reinterpret_cast<std::uintptr_t>(s.frames[i]));
    out.put(" ");
    out.hex(s.frameBase[i]);
    out.put(" ");
    out.put(s.framePath[i][0] ? s.framePath[i] : "?");
    out.put("\n");
  }

  const std::uint64_t next = s.ringNext.load(std::memory_order_acquire);
  const std::uint64_t first = next > CrashHandler::kRingLines ? next - CrashHandler::kRingLines : 0;
  for (std::uint64_t i = first; i < next; ++i) {
    const Line& line = s.ring[i % CrashHandler::kRingLines];
    const std::uint32_t length = line.length.load(std::memory_order_acquire);
    // The slot was being rewritten when the crash came.
    if (length == 0) continue;
    out.put("log: ");
    out.put(line.text, length - 1);
    out.put("\n");
  }
  for (const auto& slot : s.values) {
    if (!slot.ready.load(std::memory_order_acquire)) continue;
    out.put("custom: ");
    out.put(slot.key, slot.keyLength);
    out.put("\t");
    out.put(slot.value, slot.valueLength.load(std::memory_order_acquire));
    out.put("\n");
  }
  if (const auto length = s.userIdLength.load(std::memory_order_acquire)) {
    out.put("user_id: ");
    out.put(s.userId, length - 1);
    out.put("\n");
  }
  out.put("end\n");
  // Must come before the sync and the rename, or the final name could appear on a file that lacks
  // its last buffer.
  out.flush();
  ::fsync(fd);
  ::close(fd);
  // Only a whole report gets the name that the next launch looks for.
  ::rename(path, finalPath);
}

std::size_t indexOf(int signal) {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] == signal) return i;
  }
  return kSignalCount;
}

void onFatalSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  State& s = state();
  const std::size_t index = indexOf(signal);
  // exchange answers the old value, so only the first caller writes. A second fault, in another
  // thread or inside writeReport itself, goes straight to the previous action.
  if (!s.handling.exchange(true)) writeReport(s, signal, info, context);
  // Hand the signal on: the previous action takes over. A fault raised by an instruction comes
  // back as soon as this handler returns; a sent signal (abort, kill) is sent again.
  if (index < kSignalCount) {
    ::sigaction(signal, &s.previous[index], nullptr);
  } else {
    ::signal(signal, SIG_DFL);
  }
  // The signal is blocked while its own handler runs, so one raised here stays pending until the
  // handler returns and then meets the restored action.
  if (!info || info->si_code <= 0 || signal == SIGABRT) ::raise(signal);
  errno = savedErrno;
}

}  // namespace

bool CrashHandler::install(const std::string& reportDirectory, std::string_view libraryVersion) {
  State& s = state();
  std::lock_guard lock(s.writers);
  if (reportDirectory.empty() || reportDirectory.size() >= kPathBytes) return false;
  // While the length is 0 a crash sees no directory, so it never uses a half-copied path.
  s.directoryLength.store(0, std::memory_order_release);
  std::memcpy(s.directory, reportDirectory.data(), reportDirectory.size());
  s.directory[reportDirectory.size()] = '\0';
  s.directoryLength.store(reportDirectory.size(), std::memory_order_release);
  // A later call must stop here: registering again would save onFatalSignal as its own previous
  // action, and the signal would be handed back to it.
  if (s.installed.load()) return true;

  const std::size_t versionLength = copyFlat(s.version, sizeof s.version - 1, libraryVersion);
  s.version[versionLength] = '\0';
  // The unwinder loads its library on first use, which the handler cannot afford to do.
  void* warmUp[4];
  ::backtrace(warmUp, 4);
  // The installing thread; the library's other threads get theirs as they start.
  useAlternateSignalStack();
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Other signals stay unblocked, so a different fatal signal can interrupt the handler; the
    // handling flag then prevents a second report.
    sigemptyset(&action.sa_mask);
    ::sigaction(kSignals[i], &action, &s.previous[i]);
  }
  s.installed.store(true);
  return true;
}

bool CrashHandler::installed() { return state().installed.load(); }

void CrashHandler::log(std::string_view text) {
  State& s = state();
  std::lock_guard lock(s.writers);
  const std::uint64_t index = s.ringNext.load(std::memory_order_relaxed);
  Line& line = s.ring[index % kRingLines];
  // Hides the old line before its bytes change, so a crash at this moment skips the slot instead
  // of printing a mixture.
  line.length.store(0, std::memory_order_release);
  const std::size_t n = copyFlat(line.text, kLineBytes, text);
  // The stored length is one more than the text's, so that an empty line still counts.
  line.length.store(static_cast<std::uint32_t>(n + 1), std::memory_order_release);
  s.ringNext.store(index + 1, std::memory_order_release);
}

void CrashHandler::setCustomValue(std::string_view key, std::string_view value) {
  State& s = state();
  std::lock_guard lock(s.writers);
  // Cut before the search, so keys that share their first kKeyBytes bytes share one slot.
  const std::string_view shortKey = key.substr(0, kKeyBytes);
  ValueSlot* target = nullptr;
  for (auto& slot : s.values) {
    if (slot.ready.load() && std::string_view(slot.key, slot.keyLength) == shortKey) {
      target = &slot;
      break;
    }
  }
  if (!target) {
    for (auto& slot : s.values) {
      if (!slot.ready.load()) {
        target = &slot;
        target->keyLength = static_cast<std::uint32_t>(copyFlat(target->key, kKeyBytes, shortKey));
        break;
      }
    }
  }
  if (!target) return;
  // A crash between here and the last store loses this one pair but never reports a half-written
  // value.
  target->ready.store(false, std::memory_order_release);
  target->valueLength.store(static_cast<std::uint32_t>(copyFlat(target->value, kValueBytes, value)),
                            std::memory_order_release);
  target->ready.store(true, std::memory_order_release);
}

void CrashHandler::setUserId(const std::optional<std::string>& userId) {
  State& s = state();
  std::lock_guard lock(s.writers);
  // Hides the old id while it is replaced; without a new id it simply stays hidden.
  s.userIdLength.store(0, std::memory_order_release);
  if (!userId) return;
  const std::size_t n = copyFlat(s.userId, kValueBytes - 1, *userId);
  s.userIdLength.store(static_cast<std::uint32_t>(n + 1), std::memory_order_release);
}

// Holding the writers' lock means no entry is half-written here, and the result is a copy that
// later writes do not touch.
CrashHandler::Context CrashHandler::context() {
  State& s = state();
  std::lock_guard lock(s.writers);
  Context context;
  const std::uint64_t next = s.ringNext.load();
  const std::uint64_t first = next > kRingLines ? next - kRingLines : 0;
  for (std::uint64_t i = first; i < next; ++i) {
    const Line& line = s.ring[i % kRingLines];
    if (const auto length = line.length.load()) context.log.emplace_back(line.text, length - 1);
  }
  for (const auto& slot : s.values) {
    if (slot.ready.load()) context.customValues.emplace_back(std::string(slot.key, slot.keyLength),
                                                             std::string(slot.value, slot.valueLength.load()));
  }
  if (const auto length = s.userIdLength.load()) context.userId = std::string(s.userId, length - 1);
  return context;
}

}  // namespace zorvan::platform
