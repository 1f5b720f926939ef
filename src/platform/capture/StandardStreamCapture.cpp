#include "platform/capture/StandardStreamCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/files/FileSystem.h"

namespace zorvan::platform {
namespace {

struct Saved {
  std::mutex mutex;
  int stdoutCopy = -1;
  int stderrCopy = -1;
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

}  // namespace

int StandardStreamCapture::createFile(const std::string& path, std::string_view header) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno != 0 ? errno : EIO;
  const bool written = writeAll(fd, header);
  const int error = written ? 0 : (errno != 0 ? errno : EIO);
  close(fd);
  return error;
}

int StandardStreamCapture::start(const std::string& path) {
  auto& s = saved();
  std::lock_guard lock(s.mutex);
  const int file = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (file < 0) return errno != 0 ? errno : EIO;

  // Keep the first originals: a second start moves the capture, stop() still restores the real ones.
  int outCopy = s.stdoutCopy >= 0 ? -1 : fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  int errCopy = s.stderrCopy >= 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  std::fflush(stdout);
  std::fflush(stderr);
  int error = dupTo(file, STDOUT_FILENO);
  if (error == 0) {
    error = dupTo(file, STDERR_FILENO);
    if (error != 0 && outCopy >= 0) dupTo(outCopy, STDOUT_FILENO);
  }
  close(file);
  if (error != 0) {
    closeQuietly(outCopy);
    closeQuietly(errCopy);
    return error;
  }
  if (outCopy >= 0) s.stdoutCopy = outCopy;
  if (errCopy >= 0) s.stderrCopy = errCopy;
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
  return 0;
}

void StandardStreamCapture::stop() {
  auto& s = saved();
  std::lock_guard lock(s.mutex);
  std::fflush(stdout);
  std::fflush(stderr);
  if (s.stdoutCopy >= 0) dupTo(s.stdoutCopy, STDOUT_FILENO);
  if (s.stderrCopy >= 0) dupTo(s.stderrCopy, STDERR_FILENO);
  closeQuietly(s.stdoutCopy);
  closeQuietly(s.stderrCopy);
}

bool StandardStreamCapture::active() {
  auto& s = saved();
  std::lock_guard lock(s.mutex);
  return s.stdoutCopy >= 0 || s.stderrCopy >= 0;
}

}  // namespace zorvan::platform
