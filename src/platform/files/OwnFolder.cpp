/*
 * Opens a folder by walking down to it one component at a time and then works only through the
 * descriptor it ends on. The upper part of the path is opened normally, links included; each of
 * the last components is opened relative to its parent with O_NOFOLLOW. Listing and removal take
 * names relative to the held descriptor, so swapping the path afterwards does not redirect them.
 * One object owns the descriptor, and -1 marks an object that owns none.
 */
#include "platform/files/OwnFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/files/FileSystem.h"

namespace zorvan::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::optional<OwnFolder> refuse(OwnFolder::Refusal kind, std::string text, OwnFolder::Refusal* refusal,
                                std::string* problem) {
  if (refusal) *refusal = kind;
  if (problem) *problem = std::move(text);
  return std::nullopt;
}

}  // namespace

std::optional<OwnFolder> OwnFolder::open(const std::string& path, std::size_t ownLevels, Refusal* refusal,
                                         std::string* problem, bool create) {
  if (refusal) *refusal = Refusal::none;
  std::vector<std::string> own;
  // Normalizing is purely textual: "a/x/../b" becomes "a/b" without a look at the disk. A trailing
  // slash leaves an empty file name, which would otherwise be taken as a component of its own.
  fs::path base = fs::path(path).lexically_normal();
  if (base.has_filename() == false) base = base.parent_path();
  // With ownLevels 2, "/home/u/app/crash" splits into the names "app", "crash" and the base
  // "/home/u". Inserting at the front keeps the outermost name first, the order of the descent. A
  // bare "crash" leaves an empty base, opened as ".".
  for (std::size_t i = 0; i < ownLevels && base.has_filename(); ++i) {
    own.insert(own.begin(), base.filename().string());
    base = base.parent_path();
  }
  const std::string above = base.empty() ? "." : base.string();
  if (create && !createPrivateDirectories(above)) return refuse(Refusal::other, "cannot create " + above, refusal, problem);
  int fd = ::open(above.c_str(), kFolderFlags);
  if (fd < 0) {
    const Refusal kind = errno == ENOENT ? Refusal::missing : Refusal::other;
    return refuse(kind, "cannot open " + above + ": " + std::strerror(errno), refusal, problem);
  }
  std::string reached = above;
  for (const auto& name : own) {
    reached += "/" + name;
    int next = ::openat(fd, name.c_str(), kFolderFlags | O_NOFOLLOW);
    // EEXIST means someone else made the entry after the first open. The second open keeps
    // O_NOFOLLOW, so a link that appeared in between is still refused.
    if (next < 0 && errno == ENOENT && create && (::mkdirat(fd, name.c_str(), 0700) == 0 || errno == EEXIST)) {
      next = ::openat(fd, name.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    if (next < 0) {
      // Saved first, because fstatat may overwrite errno. A link opened with O_DIRECTORY can fail
      // with ENOTDIR, just as a plain file does, so the entry itself is inspected to tell them
      // apart.
      const int code = errno;
      struct stat info {};
      const bool link = ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
      ::close(fd);
      if (link) return refuse(Refusal::link, reached + " is a symbolic link", refusal, problem);
      if (code == ENOENT) return refuse(Refusal::missing, reached + " does not exist", refusal, problem);
      return refuse(Refusal::other, "cannot open " + reached + ": " + std::strerror(code), refusal, problem);
    }
    ::close(fd);
    // The parent is closed only once the child is open, so each step starts from a held folder.
    fd = next;
  }
  return OwnFolder(fd, path);
}

OwnFolder::OwnFolder(OwnFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OwnFolder& OwnFolder::operator=(OwnFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

OwnFolder::~OwnFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<OwnFolder::Entry> OwnFolder::entries() const {
  std::vector<Entry> found;
  // The listing gets a descriptor of its own: closedir() closes it.
  const int listing = ::openat(fd_, ".", kFolderFlags);
  // Opening "." anew, unlike dup(), gives a separate read position, so each call lists from the
  // start.
  if (listing < 0) return found;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return found;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(fd_, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Widened before multiplying: 2 s and 5 ns become 2000000005.
    found.push_back({std::string(name), info.st_mode,
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec});
  }
  ::closedir(dir);
  return found;
}

std::size_t OwnFolder::removeAll(const std::vector<std::string>& names) const {
  std::size_t removed = 0;
  for (const auto& name : names) {
    // With flags 0 unlinkat does not remove folders, so of a file, a missing name and a folder,
    // two are counted.
    if (::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT) ++removed;
  }
  if (!names.empty()) ::fsync(fd_);
  return removed;
}

}  // namespace zorvan::platform
