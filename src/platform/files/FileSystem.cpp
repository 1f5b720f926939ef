#include "platform/files/FileSystem.h"

#include "platform/files/FileFaults.h"
#include "platform/files/RegularFile.h"
#include "platform/files/WriteSignalGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zorvan::platform {

namespace fs = std::filesystem;

namespace {

void setError(std::string* error, const std::string& what, int code) {
  if (error) *error = what + ": " + std::strerror(code);
}

std::string parentOf(const std::string& path) {
  std::string parent = fs::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

bool syncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr int kNamingAttempts = 16;

bool isAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string randomSuffix() {
  static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kTemporarySuffixLength];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy yet (early boot): the name need only be unlikely to be taken; a taken one is retried.
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(::getpid());
    for (auto& b : bytes) {
      b = static_cast<unsigned char>(seed);
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      b ^= static_cast<unsigned char>(seed >> 33);
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix.push_back(kCharacters[b % (sizeof kCharacters - 1)]);
  return suffix;
}

// ".<name>.tmp-XXXXXX" beside the file.
std::string temporaryPathFor(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return directory + "." + name + std::string(kTemporaryMark) + randomSuffix();
}

// Whether the path names the file open on the descriptor.
bool sameFile(int fd, const std::string& path) {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

// A new, empty temporary beside the path, open for writing and locked by this writer; -1 with errno.
int createNamedTemporary(const std::string& path, std::string& temp) {
  for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
    temp = temporaryPathFor(path);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // A sweep in another process may have taken the file between the open and the lock.
    if (::flock(fd, LOCK_EX) == 0 && sameFile(fd, temp)) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// Gives the written, unnamed temporary a name beside the path; false with errno.
bool nameUnnamedTemporary(int fd, const std::string& path, std::string& temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
    temp = temporaryPathFor(path);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// Writes the content into a temporary beside the path, flushed, and names it in `temp`. Unnamed
// (O_TMPFILE) until the content is on disk when `unnamed`; answers the locked descriptor, or -1.
int writeTemporary(const std::string& path, const std::string& directory, const std::string& content, bool unnamed,
                   std::string& temp, std::string* error) {
  int fd = -1;
  if (unnamed) {
    fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    ::flock(fd, LOCK_EX);  // nobody else can reach it yet: held before it has a name
  } else {
    fd = createNamedTemporary(path, temp);
    if (fd < 0) {
      setError(error, "cannot create a temporary file beside " + path, errno);
      return -1;
    }
  }
  if (::fchmod(fd, 0600) != 0 || !writeAll(fd, content) || ::fsync(fd) != 0) {
    const int code = errno;
    if (!unnamed) ::unlink(temp.c_str());
    ::close(fd);
    setError(error, "cannot write a temporary file beside " + path, code);
    errno = 0;  // reported: no second attempt
    return -1;
  }
  if (unnamed && !nameUnnamedTemporary(fd, path, temp)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool isSafeFileName(std::string_view name, std::size_t maxLength) {
  if (name.empty() || name.size() > maxLength || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

bool writeAll(int fd, std::string_view content) {
  const WriteSignalGuard quiet;  // a closed pipe or the file-size limit is an error here, not a signal
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool createPrivateDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  fs::path current;
  for (const auto& part : fs::path(path)) {
    current /= part;
    if (fs::is_directory(current, ec)) continue;
    if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return fs::is_directory(path, ec);
}

std::optional<std::string> readRegularFile(const std::string& path, std::size_t maxBytes, std::string* error,
                                           Links links) {
  auto file = RegularFile::open(path, maxBytes, error, links);
  if (!file) return std::nullopt;
  // One byte more than allowed tells a file that grew since it was opened.
  auto content = file->read(maxBytes + 1, error);
  if (content && content->size() > maxBytes) {
    if (error) *error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  }
  return content;
}

bool replaceFileAtomically(const std::string& path, const std::string& content, std::string* error) {
  if (const int injected = injectedFileFault(FileOperation::write, path)) {
    setError(error, "cannot write a temporary file beside " + path, injected);
    return false;
  }
  const std::string directory = parentOf(path);
  std::string temp;
  std::string problem;
  int fd = writeTemporary(path, directory, content, true, temp, &problem);
  // No unnamed temporaries here (or no way to name one): a named one, swept if the writer is killed.
  if (fd < 0 && problem.empty()) fd = writeTemporary(path, directory, content, false, temp, &problem);
  if (fd < 0) {
    if (error) *error = problem;
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    ::close(fd);
    setError(error, "cannot rename " + temp + " to " + path, code);
    return false;
  }
  ::close(fd);  // releases the lock only once the temporary's name is gone
  if (!syncDirectory(directory)) {
    setError(error, "cannot flush " + directory, errno);
    return false;
  }
  return true;
}

bool isTemporaryFileName(std::string_view name) {
  const std::size_t tail = kTemporaryMark.size() + kTemporarySuffixLength;
  if (name.size() < 2 + tail || name.front() != '.') return false;
  if (name.substr(name.size() - tail, kTemporaryMark.size()) != kTemporaryMark) return false;
  return std::all_of(name.end() - kTemporarySuffixLength, name.end(), isAlphanumeric);
}

std::size_t removeStaleTemporaries(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const std::size_t removed = removeStaleTemporariesAt(fd);
  ::close(fd);
  return removed;
}

std::size_t removeStaleTemporariesAt(int directoryFd) {
  const int listing = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return 0;
  DIR* entries = ::fdopendir(listing);
  if (!entries) {
    ::close(listing);
    return 0;
  }
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(entries)) {
    if (!isTemporaryFileName(entry->d_name)) continue;
    const int fd = ::openat(directoryFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // Not a file of ours under a temporary's name (a link): it goes too.
      if (errno == ELOOP && ::unlinkat(directoryFd, entry->d_name, 0) == 0) ++removed;
      continue;
    }
    // A writer holds its temporary locked until it is renamed; a killed writer holds nothing.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat opened {}, named {};
      const bool same = ::fstat(fd, &opened) == 0 &&
                        ::fstatat(directoryFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
      if (same && ::unlinkat(directoryFd, entry->d_name, 0) == 0) ++removed;
    }
    ::close(fd);
  }
  ::closedir(entries);
  if (removed > 0) ::fsync(directoryFd);
  return removed;
}

bool removeFileDurably(const std::string& path, std::string* error) {
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return true;
    setError(error, "cannot remove " + path, errno);
    return false;
  }
  if (!syncDirectory(parentOf(path))) {
    setError(error, "cannot flush the directory of " + path, errno);
    return false;
  }
  return true;
}

std::optional<std::string> executableDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return std::nullopt;
  return exe.parent_path().string();
}

}  // namespace zorvan::platform
