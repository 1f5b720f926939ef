#include "platform/capture/RotatingLogFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/FileSystem.h"

namespace zorvan::platform {

RotatingLogFile::RotatingLogFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && info.st_size > 0) size_ = static_cast<std::size_t>(info.st_size);
}

RotatingLogFile::~RotatingLogFile() {
  if (fd_ >= 0) ::close(fd_);
}

int RotatingLogFile::openForAppending(const std::string& path, int* error) {
  // O_NONBLOCK: a FIFO put at the path would otherwise hold the open until a reader came.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *error = errno != 0 ? errno : EIO;
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *error = EINVAL;
    return -1;
  }
  return fd;
}

std::size_t RotatingLogFile::bound() const {
  // Past the process's own limit a write would fail (and, unguarded, raise SIGXFSZ).
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return std::min<std::size_t>(kMaxBytes, static_cast<std::size_t>(limit.rlim_cur));
  }
  return kMaxBytes;
}

void RotatingLogFile::rotate() {
  const std::string aside = path_ + ".1";
  if (::rename(path_.c_str(), aside.c_str()) == 0) {
    const int fresh = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fresh >= 0) {
      ::close(fd_);
      fd_ = fresh;
      size_ = 0;
      return;
    }
  }
  // Neither moved aside nor begun anew: begun anew in place, so the bound holds all the same.
  if (::ftruncate(fd_, 0) == 0) size_ = 0;
}

void RotatingLogFile::write(std::string_view text) {
  if (fd_ < 0 || text.empty()) return;
  const std::size_t limit = bound();
  if (limit == 0) return;
  // A piece longer than a whole file keeps its end.
  if (text.size() > limit) text = text.substr(text.size() - limit);
  if (size_ + text.size() > limit) rotate();
  if (size_ + text.size() > limit) return;  // could not begin anew
  if (writeAll(fd_, text)) {
    size_ += text.size();
  } else {
    // Part of it may be there: the size is read again rather than guessed.
    struct stat info {};
    if (::fstat(fd_, &info) == 0) size_ = static_cast<std::size_t>(info.st_size);
  }
}

}  // namespace zorvan::platform
