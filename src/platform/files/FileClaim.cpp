#include "platform/files/FileClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/FileSystem.h"

namespace zorvan::platform {
namespace {

// Whether the path still names the open file (a claim taken just after another claimer removed
// it would otherwise hold a file nobody can see).
bool stillNamed(int fd, const std::string& path) {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

std::unique_ptr<FileClaim> FileClaim::take(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
      !stillNamed(fd, path)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<FileClaim>(new FileClaim(fd, path));
}

FileClaim::~FileClaim() { ::close(fd_); }

std::optional<std::string> FileClaim::read(std::size_t maxBytes, std::string* error) const {
  std::string content;
  char buffer[8192];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = "cannot read " + path_;
      return std::nullopt;
    }
    if (n == 0) return content;
    if (content.size() + static_cast<std::size_t>(n) > maxBytes) {
      if (error) *error = path_ + " is larger than " + std::to_string(maxBytes) + " bytes";
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
}

bool FileClaim::remove() {
  if (!stillNamed(fd_, path_)) return true;  // gone already (another claimer's, or the outbox's cap)
  return removeFileDurably(path_);
}

}  // namespace zorvan::platform
