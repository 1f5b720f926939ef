#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvan::platform {

// The captured output's file, bounded: appended to until the next write would take it past
// kMaxBytes (or past the process's file-size limit, when that is lower), then moved aside as
// "<file>.1", replacing the one moved aside before, and begun anew. So the output keeps at most two
// files. A write that fails (a full disk, say) drops its text: the output goes on flowing and the
// failure never reaches the game as a signal.
class RotatingLogFile {
 public:
  static constexpr std::size_t kMaxBytes = 4 * 1024 * 1024;

  // Takes over the descriptor of the file at `path`, open for appending.
  RotatingLogFile(int fd, std::string path);
  ~RotatingLogFile();
  RotatingLogFile(const RotatingLogFile&) = delete;
  RotatingLogFile& operator=(const RotatingLogFile&) = delete;

  void write(std::string_view text);
  int fd() const { return fd_; }

  // Opens the file for appending without waiting, only when it is a regular file (not a link, a
  // FIFO or a device): the descriptor, or -1 with the cause in *error (EINVAL for another kind).
  static int openForAppending(const std::string& path, int* error);

 private:
  std::size_t bound() const;
  void rotate();

  int fd_;
  const std::string path_;
  std::size_t size_ = 0;
};

}  // namespace zorvan::platform
