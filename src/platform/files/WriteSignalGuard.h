#pragma once

#include <signal.h>

namespace zorvan::platform {

// While it lives, a write of the calling thread to a pipe whose reader is gone, or past the
// process's file-size limit, fails with EPIPE or EFBIG instead of raising SIGPIPE or SIGXFSZ: both
// are blocked on this thread only, and one that such a write left pending is taken before the
// thread's mask is put back. The game's own handlers and dispositions are never touched, and a
// signal already pending when the guard began is left for the game.
class WriteSignalGuard {
 public:
  WriteSignalGuard();
  ~WriteSignalGuard();
  WriteSignalGuard(const WriteSignalGuard&) = delete;
  WriteSignalGuard& operator=(const WriteSignalGuard&) = delete;

 private:
  sigset_t previousMask_;
  sigset_t pendingBefore_;
};

}  // namespace zorvan::platform
