/*
 * Takes an exclusive flock() on a lock file, retrying until a deadline, and ties the lock's life
 * to the descriptor a FileLock owns. A moved-from object holds -1 and closes nothing.
 */
#include "platform/files/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace zorvan::platform {

std::optional<FileLock> FileLock::acquire(const std::string& lockPath, std::chrono::milliseconds wait, bool* held,
                                          std::string* error) {
  if (held) *held = false;
  // O_CLOEXEC keeps the descriptor, and the lock with it, from passing to a program that this
  // process executes.
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    if (error) *error = "cannot open " + lockPath + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    // Tried before the deadline is looked at, so a wait of zero still makes one attempt.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FileLock(fd);
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      if (error) *error = "cannot lock " + lockPath + ": " + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    // Polled rather than waited for in flock(), so that the wait stays bounded.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, so a short hold is noticed quickly and a
    // long one costs few wakeups.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  ::close(fd);
  // Set only here, which lets the caller tell a busy lock from a file that could not be opened or
  // locked.
  if (held) *held = true;
  if (error) *error = lockPath + " is held by another process";
  return std::nullopt;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far is let go before the other one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor lets the lock go
}

}  // namespace zorvan::platform
