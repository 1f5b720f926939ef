#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::platform {

// A folder of the library's own (crash reports, the Sentry outbox, the secure store, the
// captured log's documents), held open so that a symbolic link put in its place or in its
// parent's is never followed: the folder is opened component by component with O_NOFOLLOW, and
// what is listed or removed in it is reached relative to its descriptor, never by a path that a
// link could turn elsewhere. A folder that is a link is refused, and the caller works without it.
class OwnFolder {
 public:
  // What open() found when it answered none.
  enum class Refusal { none, link, missing, other };

  // Opens the folder at `path`, making it (0700) and its missing parents when needed (unless
  // `create` is false: a missing folder is then refused as Refusal::missing). The last
  // `ownLevels` components of the path (the folder itself, its parent, ...) are the library's and
  // may not be symbolic links; the ones above them are the system's (a data home that is a link is
  // the user's choice) and are followed. None when the folder cannot be had; *refusal and *problem
  // (when given) then say why.
  static std::optional<OwnFolder> open(const std::string& path, std::size_t ownLevels = 1,
                                       Refusal* refusal = nullptr, std::string* problem = nullptr, bool create = true);

  OwnFolder(OwnFolder&& other) noexcept;
  OwnFolder& operator=(OwnFolder&& other) noexcept;
  OwnFolder(const OwnFolder&) = delete;
  OwnFolder& operator=(const OwnFolder&) = delete;
  ~OwnFolder();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  struct Entry {
    std::string name;
    mode_t mode;                // of the entry itself (a link reads as a link)
    std::int64_t modifiedNanos;  // since 1970
  };
  // Everything in the folder but "." and "..", unsorted; an entry gone while it was listed is left out.
  std::vector<Entry> entries() const;

  // Removes the named entries (a link goes itself, never what it points at; a folder is left
  // alone), then flushes the folder once. Answers how many went; a name already gone counts as removed.
  std::size_t removeAll(const std::vector<std::string>& names) const;

 private:
  OwnFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::string path_;
};

}  // namespace zorvan::platform
