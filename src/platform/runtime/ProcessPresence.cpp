/*
 * Shows other processes that this one is running, through a file named by a random token and
 * locked for as long as the object lives. enter() makes the file and keeps its descriptor;
 * isAlive() tests another token by trying to lock its file. The kernel drops the lock when a
 * process ends, even by a crash, so a file that can be locked is a leftover and is removed.
 */
#include "platform/runtime/ProcessPresence.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/crypto/RandomBytes.h"
#include "platform/files/FileSystem.h"

namespace zorvan::platform {

namespace {
constexpr std::size_t kTokenLength = 32;

bool isToken(const std::string& text) {
  if (text.size() != kTokenLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
}  // namespace

std::shared_ptr<ProcessPresence> ProcessPresence::enter(const std::string& folder) {
  if (!createPrivateDirectories(folder)) return nullptr;
  std::string token;
  try {
    token = randomHex(kTokenLength / 2);
  } catch (...) {
    return nullptr;
  }
  // Locked before it gets its name, so that nobody ever sees the token's file unlocked while this
  // process runs.
  const std::string staging = folder + "/" + token + ".new";
  const int fd = ::open(staging.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  // The lock belongs to the open file, not its name, so it survives the rename.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(staging.c_str(), (folder + "/" + token).c_str()) != 0) {
    ::unlink(staging.c_str());
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<ProcessPresence>(new ProcessPresence(folder, std::move(token), fd));
}

ProcessPresence::ProcessPresence(std::string folder, std::string token, int fd)
    : folder_(std::move(folder)), token_(std::move(token)), fd_(fd) {}

ProcessPresence::~ProcessPresence() {
  ::unlink((folder_ + "/" + token_).c_str());
  ::close(fd_);
}

bool ProcessPresence::isAlive(const std::string& token) const {
  if (token == token_) return true;
  // Checked before it becomes part of a path: text such as "../x" never reaches open() or
  // unlink().
  if (!isToken(token)) return false;
  const std::string path = folder_ + "/" + token;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  bool alive = false;
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    ::unlink(path.c_str());  // left by a process that is gone
  } else {
    // Only a lock held elsewhere proves life; another failure counts as not alive, but leaves the
    // file in place.
    alive = errno == EWOULDBLOCK;
  }
  ::close(fd);
  return alive;
}

}  // namespace zorvan::platform
