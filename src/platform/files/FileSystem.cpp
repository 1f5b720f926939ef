#include "platform/files/FileSystem.h"

#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

bool isSafeFileName(std::string_view name, std::size_t maxLength) {
  if (name.empty() || name.size() > maxLength || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

bool writeAll(int fd, std::string_view content) {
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
  const std::string directory = parentOf(path);
  std::string temp = path + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // created 0600
  if (fd < 0) {
    setError(error, "cannot create a temporary file beside " + path, errno);
    return false;
  }
  bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
  int code = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    setError(error, "cannot write " + temp, code);
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    code = errno;
    ::unlink(temp.c_str());
    setError(error, "cannot rename " + temp + " to " + path, code);
    return false;
  }
  if (!syncDirectory(directory)) {
    setError(error, "cannot flush " + directory, errno);
    return false;
  }
  return true;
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
