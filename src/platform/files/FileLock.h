#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zorvan::platform {

// An advisory lock (flock) that processes sharing one data directory take around a
// read-modify-write of a file. The lock lives in a file of its own beside the data: the data file
// is replaced by renaming, so it cannot carry the lock itself. The system lets the lock go when its
// holder ends, however it ends (a kill included), so a dead holder never blocks anyone.
class FileLock {
 public:
  // Takes the lock, waiting at most `wait` while another holder has it (a holder keeps it for one
  // read-modify-write: milliseconds). None when it is still held after the wait or the lock file
  // cannot be made; *held then tells the two apart and *error (when given) says why.
  static std::optional<FileLock> acquire(const std::string& lockPath, std::chrono::milliseconds wait,
                                         bool* held = nullptr, std::string* error = nullptr);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace zorvan::platform
