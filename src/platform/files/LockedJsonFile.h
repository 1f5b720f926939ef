#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan::platform {

// A JSON object kept in one file that several processes over one data directory read-modify-write.
// Every change reads the file afresh under an advisory lock (FileLock, "<path>.lock"), edits it and
// replaces it atomically before the lock is let go, so that no process's change is lost to
// another's, and a kill at any moment leaves the old content or the new one.
class LockedJsonFile {
 public:
  enum class Outcome {
    written,    // the change was made and is on disk
    unchanged,  // the change found nothing to do
    lockHeld,   // another process kept the lock for the whole wait: nothing was read or changed
    failed,     // the folder, the lock, the read (for now) or the write failed (see the error)
  };

  LockedJsonFile(std::string path, std::size_t maxBytes, std::chrono::milliseconds lockWait);

  // Lets `change` edit the content as it is on disk now and answer whether it changed anything.
  // A missing file reads as an empty object. A file that is not a JSON object of at most maxBytes
  // (tampered, cut off) is set aside as "<path>.unreadable" (or "<path>.unreadable-<n>" beside
  // earlier copies) and reads as an empty object; *error then says so even when the change is
  // written. A file that cannot be opened or read for a passing reason (no free descriptor, an I/O
  // error, no memory, an interruption) is left as it is: the update fails and nothing is changed.
  // A content that grew past maxBytes is not written.
  Outcome update(const std::function<bool(Value& content)>& change, std::string* error = nullptr);
  // The content as it is on disk now, read under the lock; none when the lock or the folder
  // could not be had.
  std::optional<Value> read(std::string* error = nullptr);

  const std::string& path() const { return path_; }

 private:
  // The content, or none when the file cannot be read for now.
  std::optional<Value> load(std::string* error) const;

  const std::string path_;
  const std::size_t maxBytes_;
  const std::chrono::milliseconds lockWait_;
};

}  // namespace zorvan::platform
