#include "platform/capture/StandardStreamCapture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/files/FileSystem.h"
#include "platform/runtime/LibraryThread.h"

namespace zorvan::platform {
namespace {

// How long stop() and the process's exit wait for the capture's thread.
constexpr std::chrono::milliseconds kCaptureWait{2000};
// Room in the pipe for what the game writes while the file is being made.
constexpr int kPipeBytes = 1 << 20;

// One capture's thread, as its starter and stop() see it.
class Reader {
 public:
  enum class Phase { piping, direct, done };  // done: the pipe read to its end

  void set(Phase phase) {
    {
      std::lock_guard lock(mutex_);
      phase_ = phase;
    }
    changed_.notify_all();
  }
  bool waitFor(Phase phase, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return phase_ >= phase; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  Phase phase_ = Phase::piping;
};

struct Saved {
  std::mutex mutex;
  int stdoutCopy = -1;
  int stderrCopy = -1;
  std::uint64_t generation = 0;  // moves on at every start and stop
  std::shared_ptr<Reader> reader;  // the latest capture's
  bool exitWaitInstalled = false;
};

Saved& saved() {
  static auto* s = new Saved;
  return *s;
}

int dupTo(int from, int to) {
  while (dup2(from, to) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

void closeQuietly(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Both streams back where they went before the first start.
void restoreLocked(Saved& s) {
  if (s.stdoutCopy >= 0) dupTo(s.stdoutCopy, STDOUT_FILENO);
  if (s.stderrCopy >= 0) dupTo(s.stderrCopy, STDERR_FILENO);
  closeQuietly(s.stdoutCopy);
  closeQuietly(s.stderrCopy);
}

// Hands what the pipe holds now to `out`; false once the pipe has ended (every writer gone).
template <class Out>
bool drainAvailable(int pipe, Out&& out) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = read(pipe, buffer, sizeof buffer);
    if (got > 0) {
      out(std::string_view(buffer, static_cast<std::size_t>(got)));
    } else if (got == 0) {
      return false;
    } else if (errno != EINTR) {
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }
}

void waitReadable(int pipe, int milliseconds) {
  pollfd entry{pipe, POLLIN, 0};
  (void)poll(&entry, 1, milliseconds);
}

// Runs `change` with the capture's lock and both stdio streams locked (so no stdio line is between
// the pipe and the change), still draining the pipe into `out` until it can: a writer blocked on a
// full pipe may hold a stream's lock, and stop() holds the capture's while it flushes the streams.
// Answers false, changing nothing, once the capture was stopped or started anew.
template <class Out, class Change>
bool underLocks(Saved& s, int pipe, std::uint64_t generation, Out& out, Change&& change) {
  for (;;) {
    drainAvailable(pipe, out);
    {
      std::unique_lock lock(s.mutex, std::try_to_lock);
      if (lock.owns_lock()) {
        if (s.generation != generation) return false;
        if (ftrylockfile(stdout) == 0) {
          if (ftrylockfile(stderr) == 0) {
            drainAvailable(pipe, out);
            change();
            funlockfile(stderr);
            funlockfile(stdout);
            return true;
          }
          funlockfile(stdout);
        }
      }
    }
    waitReadable(pipe, 1);
  }
}

void readUntilEnd(int pipe, int out) {
  auto write = [out](std::string_view text) { writeAll(out, text); };
  while (drainAvailable(pipe, write)) waitReadable(pipe, -1);
}

// The capture's thread: makes the file, then has the streams write into it directly.
void capture(const std::shared_ptr<Reader>& reader, int pipe, std::uint64_t generation, const std::string& path,
             StandardStreamCapture::MakeFile make, StandardStreamCapture::Opened opened) {
  auto& s = saved();
  int error = make ? make() : -1;
  int file = -1;
  if (error == 0) {
    file = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0) error = errno != 0 ? errno : EIO;
  }
  make = nullptr;
  if (opened) opened(error);
  opened = nullptr;

  if (file >= 0) {
    auto toFile = [file](std::string_view text) { writeAll(file, text); };
    underLocks(s, pipe, generation, toFile, [&] {
      dupTo(file, STDOUT_FILENO);
      dupTo(file, STDERR_FILENO);
    });
    reader->set(Reader::Phase::direct);
    readUntilEnd(pipe, file);
    close(file);
  } else {
    // Kept until the streams are back, then written where they went before.
    std::string held;
    auto hold = [&held](std::string_view text) { held.append(text); };
    underLocks(s, pipe, generation, hold, [&] {
      restoreLocked(s);
      ++s.generation;
      s.reader = nullptr;
    });
    writeAll(STDERR_FILENO, held);
    reader->set(Reader::Phase::direct);
    readUntilEnd(pipe, STDERR_FILENO);
  }
  close(pipe);
  reader->set(Reader::Phase::done);
}

// A game that returns from main right after writing: its lines reach the file before the process ends.
void waitAtExit() { StandardStreamCapture::waitUntilDirect(kCaptureWait); }

}  // namespace

int StandardStreamCapture::createFile(const std::string& path, std::string_view header) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno != 0 ? errno : EIO;
  const bool written = writeAll(fd, header);
  const int error = written ? 0 : (errno != 0 ? errno : EIO);
  close(fd);
  return error;
}

int StandardStreamCapture::start(const std::string& path, MakeFile make, Opened opened) {
  auto& s = saved();
  std::lock_guard lock(s.mutex);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return errno != 0 ? errno : EIO;
  (void)fcntl(ends[0], F_SETPIPE_SZ, kPipeBytes);  // the default 64 kB when refused
  (void)fcntl(ends[0], F_SETFL, O_NONBLOCK);

  // Keep the first originals: a second start moves the capture, stop() still restores the real ones.
  int outCopy = s.stdoutCopy >= 0 ? -1 : fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  int errCopy = s.stderrCopy >= 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  std::fflush(stdout);
  std::fflush(stderr);
  int error = dupTo(ends[1], STDOUT_FILENO);
  if (error == 0) {
    error = dupTo(ends[1], STDERR_FILENO);
    if (error != 0) dupTo(outCopy >= 0 ? outCopy : s.stdoutCopy, STDOUT_FILENO);
  }
  close(ends[1]);
  if (error != 0) {
    close(ends[0]);
    closeQuietly(outCopy);
    closeQuietly(errCopy);
    return error;
  }
  if (outCopy >= 0) s.stdoutCopy = outCopy;
  if (errCopy >= 0) s.stderrCopy = errCopy;
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);

  const std::uint64_t generation = ++s.generation;
  auto reader = std::make_shared<Reader>();
  try {
    LibraryThread("zorvan.capture", [reader, pipe = ends[0], generation, path, make = std::move(make),
                                     opened = std::move(opened)]() mutable {
      capture(reader, pipe, generation, path, std::move(make), std::move(opened));
    }).release();
  } catch (const std::system_error& failure) {
    restoreLocked(s);
    s.reader = nullptr;
    close(ends[0]);
    return failure.code().value() != 0 ? failure.code().value() : EAGAIN;
  }
  s.reader = std::move(reader);
  if (!s.exitWaitInstalled) s.exitWaitInstalled = std::atexit(waitAtExit) == 0;
  return 0;
}

void StandardStreamCapture::stop() {
  auto& s = saved();
  std::shared_ptr<Reader> reader;
  {
    std::lock_guard lock(s.mutex);
    std::fflush(stdout);
    std::fflush(stderr);
    restoreLocked(s);
    ++s.generation;
    reader = std::move(s.reader);
  }
  // The streams no longer reach the pipe: its reader ends once it has written what it holds.
  if (reader) reader->waitFor(Reader::Phase::done, kCaptureWait);
}

bool StandardStreamCapture::active() {
  auto& s = saved();
  std::lock_guard lock(s.mutex);
  return s.stdoutCopy >= 0 || s.stderrCopy >= 0;
}

bool StandardStreamCapture::waitUntilDirect(std::chrono::milliseconds bound) {
  std::shared_ptr<Reader> reader;
  {
    auto& s = saved();
    std::lock_guard lock(s.mutex);
    reader = s.reader;
  }
  return !reader || reader->waitFor(Reader::Phase::direct, bound);
}

}  // namespace zorvan::platform
