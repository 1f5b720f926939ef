/*
 * Blocks the two signals on the constructing thread, and on destruction consumes only those that
 * became pending in between, before putting the saved mask back. Since masks belong to threads,
 * the guard has to be destroyed on the thread that built it.
 */
#include "platform/files/WriteSignalGuard.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace zorvan::platform {
namespace {

constexpr int kSignals[] = {SIGPIPE, SIGXFSZ};

sigset_t writeSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

WriteSignalGuard::WriteSignalGuard() {
  const sigset_t set = writeSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
  sigemptyset(&pendingBefore_);
  sigpending(&pendingBefore_);
}

WriteSignalGuard::~WriteSignalGuard() {
  const int savedErrno = errno;  // the caller reads the write's errno after the guard ends
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  for (int signal : kSignals) {
    if (sigismember(&pending, signal) != 1 || sigismember(&pendingBefore_, signal) == 1) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    const timespec now{0, 0};
    // The zero timeout makes this a poll: a signal no longer pending fails with EAGAIN and ends
    // the loop, and only an interruption repeats it.
    while (sigtimedwait(&one, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  errno = savedErrno;
}

}  // namespace zorvan::platform
