/*
 * Opens a path, checks through the resulting descriptor that it is a regular file within the size
 * limit, and only then hands out an object that reads from it. Each failure closes what was opened
 * and reports a text and an errno-style code through optional outputs. The descriptor belongs to
 * one object at a time; moving or releasing it leaves -1 behind, which the destructor skips.
 */
#include "platform/files/RegularFile.h"

#include "platform/files/FileFaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zorvan::platform {

namespace {

void fail(std::string* error, int* errorNumber, std::string what, int code) {
  if (error) *error = std::move(what);
  if (errorNumber) *errorNumber = code;
}

}  // namespace

std::optional<RegularFile> RegularFile::open(const std::string& path, std::size_t maxBytes, std::string* error,
                                             Links links, int* errorNumber) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, for good.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  // This covers the last component only; links further up the path are still followed.
  if (links == Links::refuse) flags |= O_NOFOLLOW;
  // A non-zero injected code takes the place of errno and nothing is opened, so it runs through
  // the same branches as a real failure.
  const int injected = injectedFileFault(FileOperation::read, path);
  const int fd = injected ? -1 : ::open(path.c_str(), flags);
  if (fd < 0) {
    const int code = injected ? injected : errno;
    // The text is left untouched but the code is still passed on; LockedJsonFile::load relies on
    // it to read a missing file as an empty object.
    if (code == ENOENT) {
      fail(nullptr, errorNumber, {}, code);
    } else if (code == ELOOP && links == Links::refuse) {
      fail(error, errorNumber, path + " is a symbolic link", code);
    } else {
      fail(error, errorNumber, "cannot open " + path + ": " + std::strerror(code), code);
    }
    return std::nullopt;
  }
  // Asking the descriptor rather than the path ensures that the file checked is the one read
  // later.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    fail(error, errorNumber, "cannot inspect " + path + ": " + std::strerror(code), code);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    fail(error, errorNumber, path + " is not a regular file", EINVAL);
    return std::nullopt;
  }
  // A file of exactly maxBytes passes. The limit holds only for this moment: a file can grow
  // afterwards, which is why readers here ask for maxBytes + 1 bytes.
  if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > maxBytes) {
    ::close(fd);
    fail(error, errorNumber, path + " is larger than " + std::to_string(maxBytes) + " bytes", EFBIG);
    return std::nullopt;
  }
  // A regular file reads the same either way; later readers of the descriptor expect blocking reads.
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return RegularFile(fd, static_cast<std::size_t>(st.st_size), path);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    path_ = std::move(other.path_);
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

// After this the destructor closes nothing, and read() has no valid descriptor to work on.
int RegularFile::release() { return std::exchange(fd_, -1); }

std::optional<std::string> RegularFile::read(std::size_t count, std::string* error) {
  std::string content;
  char buffer[8192];
  while (content.size() < count) {
    // A count of 10000 asks for at most 8192 bytes, then for what remains, so the result never
    // exceeds count.
    const std::size_t want = std::min(sizeof buffer, count - content.size());
    const ssize_t n = ::read(fd_, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = "cannot read " + path_ + ": " + std::strerror(errno);
      // What was read so far is dropped, though the file offset has already moved on.
      return std::nullopt;
    }
    // End of file is not an error: the result is then shorter than count, or empty.
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

}  // namespace zorvan::platform
