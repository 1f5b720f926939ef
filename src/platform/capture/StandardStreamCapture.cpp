#include "platform/capture/StandardStreamCapture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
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

#include "platform/capture/RotatingLogFile.h"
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
  enum class Phase { piping, direct, done };  // direct: writing into the file; done: the pipe read to its end

  explicit Reader(int pipe) : pipe_(pipe) {}

  // Around each piece read from the pipe until it is written: what the pipe holds plus a piece
  // between read and write is what is not in the file yet.
  void busy(bool busy) {
    std::lock_guard lock(mutex_);
    busy_ = busy;
  }
  // Waits until what was written to the pipe before the call is out of it and written (or the
  // capture ended).
  bool waitDrained(std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (phase_ == Phase::done) return true;
        int waiting = 0;
        if (!busy_ && ::ioctl(pipe_, FIONREAD, &waiting) == 0 && waiting == 0) return true;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The file the reader writes into now (it changes when the file is turned over), or -1.
  void setFile(int fd) {
    std::lock_guard lock(mutex_);
    file_ = fd;
  }
  // A descriptor of that file for the caller to close, or -1.
  int copyOfFile() {
    std::lock_guard lock(mutex_);
    return file_ >= 0 ? ::fcntl(file_, F_DUPFD_CLOEXEC, 3) : -1;
  }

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
  const int pipe_;  // open until the phase is done
  bool busy_ = false;
  int file_ = -1;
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

template <class Out>
void readUntilEnd(Reader& reader, int pipe, Out&& out) {
  for (;;) {
    reader.busy(true);
    const bool open = drainAvailable(pipe, out);
    reader.busy(false);
    if (!open) return;
    waitReadable(pipe, -1);
  }
}

// The capture's thread: makes the file, then writes what the streams send into it, within its
// bound (RotatingLogFile). The streams keep writing into the pipe, never into the file itself: a
// full disk or the process's file-size limit is met by this thread, not by the game's writes.
void capture(const std::shared_ptr<Reader>& reader, int pipe, std::uint64_t generation, const std::string& path,
             StandardStreamCapture::MakeFile make, StandardStreamCapture::Opened opened) {
  auto& s = saved();
  int error = make ? make() : -1;
  int file = -1;
  if (error == 0) file = RotatingLogFile::openForAppending(path, &error);
  make = nullptr;
  if (opened) opened(error);
  opened = nullptr;

  if (file >= 0) {
    RotatingLogFile out(file, path);
    reader->setFile(out.fd());
    reader->set(Reader::Phase::direct);
    readUntilEnd(*reader, pipe, [&](std::string_view text) {
      out.write(text);
      reader->setFile(out.fd());
    });
    reader->setFile(-1);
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
    readUntilEnd(*reader, pipe, [](std::string_view text) { writeAll(STDERR_FILENO, text); });
  }
  reader->set(Reader::Phase::done);
  close(pipe);
}

// A game that returns from main right after writing: its lines reach the file before the process ends.
void waitAtExit() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::shared_ptr<Reader> reader;
  {
    auto& s = saved();
    std::lock_guard lock(s.mutex);
    reader = s.reader;
  }
  if (!reader) return;
  const auto end = std::chrono::steady_clock::now() + kCaptureWait;
  if (!reader->waitFor(Reader::Phase::direct, kCaptureWait)) return;
  reader->waitDrained(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
  // The exit's own lines go into the file itself: the pipe then ends, and with it the reader's
  // thread, which the exit sequence joins.
  const int file = reader->copyOfFile();
  if (file < 0) return;
  auto& s = saved();
  {
    std::lock_guard lock(s.mutex);
    if (s.reader == reader) {
      std::fflush(stdout);
      std::fflush(stderr);
      dupTo(file, STDOUT_FILENO);
      dupTo(file, STDERR_FILENO);
    }
  }
  close(file);
}

}  // namespace

int StandardStreamCapture::createFile(const std::string& path, std::string_view header) {
  // Without waiting (a FIFO at the path would hold the open until a reader came), and only over a
  // regular file: checked before it is emptied.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return errno != 0 ? errno : EIO;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return EINVAL;
  }
  if (ftruncate(fd, 0) != 0) {
    const int error = errno != 0 ? errno : EIO;
    close(fd);
    return error;
  }
  // The part moved aside by an earlier launch goes with the file it followed.
  unlink((path + ".1").c_str());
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
  auto reader = std::make_shared<Reader>(ends[0]);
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
