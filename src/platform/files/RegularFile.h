#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zorvan::platform {

// Whether the last component of a path may be a symbolic link. Files of the library's own data
// folders refuse links (a link there could lead a read or a write elsewhere); read-only resources
// and the system's own files follow them.
enum class Links { refuse, follow };

// An open descriptor of a regular file of bounded size, closed with the object. The file is opened
// without blocking and checked before anything is read: a FIFO, a device or a folder put in a
// file's place is refused at once instead of stalling the reading thread.
class RegularFile {
 public:
  // None when the file is missing, not a regular file, larger than maxBytes or cannot be opened;
  // *error (when given) then says why and stays empty when the file does not exist, and
  // *errorNumber (when given) holds the errno-style cause (ENOENT, EFBIG, EINVAL for a file of
  // another kind).
  static std::optional<RegularFile> open(const std::string& path, std::size_t maxBytes, std::string* error = nullptr,
                                         Links links = Links::refuse, int* errorNumber = nullptr);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  int fd() const { return fd_; }
  // The size when the file was opened.
  std::size_t size() const { return size_; }
  // Hands the descriptor over (the caller closes it).
  int release();

  // Reads up to count bytes from the current offset, going on after interruptions; none on an error.
  std::optional<std::string> read(std::size_t count, std::string* error = nullptr);

 private:
  RegularFile(int fd, std::size_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}

  int fd_ = -1;
  std::size_t size_ = 0;
  std::string path_;
};

}  // namespace zorvan::platform
