/*
 * Keeps one process-wide hook behind a mutex and looks it up when the queued task runs, so a hook
 * replaced in between gets the payload.
 */
#include "platform/push/RemoteNotificationHandler.h"

#include <mutex>

#include "platform/runtime/RunLoop.h"

namespace zorvan::platform {
namespace {

std::mutex& handlerMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

RemoteNotificationHandler& handler() {
  static auto* current = new RemoteNotificationHandler;
  return *current;
}

}  // namespace

void setRemoteNotificationHandler(RemoteNotificationHandler next) {
  std::lock_guard lock(handlerMutex());
  handler() = std::move(next);
}

void deliverRemoteNotification(Value payload) {
  dispatchMain([payload = std::move(payload)] {
    RemoteNotificationHandler hook;
    {
      std::lock_guard lock(handlerMutex());
      // Copied so that the hook runs unlocked and may itself install another without deadlock.
      hook = handler();
    }
    if (hook) hook(payload, [](BackgroundFetchResult) {});
  });
}

}  // namespace zorvan::platform
