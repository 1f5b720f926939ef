#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace zorvan::platform {

// A kept file taken by one sender at a time (an exclusive lock on the open file): no other
// claim on it succeeds, in this process or another over the same folder, until this one ends.
// A report or an envelope is sent only under its claim, so none is sent twice at once.
class FileClaim {
 public:
  // None when the file is gone, is no regular file or is claimed already. Never blocks.
  static std::unique_ptr<FileClaim> take(const std::string& path);
  ~FileClaim();
  FileClaim(const FileClaim&) = delete;
  FileClaim& operator=(const FileClaim&) = delete;

  const std::string& path() const { return path_; }
  // The whole file, read from the claimed file itself; none (with *error) when it is larger
  // than maxBytes or cannot be read.
  std::optional<std::string> read(std::size_t maxBytes, std::string* error = nullptr) const;
  // Removes the file (when it is still this one) and flushes its directory.
  bool remove();

 private:
  FileClaim(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
};

}  // namespace zorvan::platform
