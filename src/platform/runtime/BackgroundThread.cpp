/*
 * Names the calling thread and lowers its scheduling class, both on a best-effort basis.
 */
#include "platform/runtime/BackgroundThread.h"

#include <pthread.h>
#include <sched.h>

namespace zorvan::platform {

void becomeBackgroundThread(const std::string& name) {
  // Linux refuses a longer name outright instead of shortening it.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  const sched_param none{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
}

}  // namespace zorvan::platform
