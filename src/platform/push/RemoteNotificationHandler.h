#pragma once

#include <functional>

#include <zorvan/Value.h>

#include "platform/application/BackgroundFetchResult.h"

namespace zorvan::platform {

// The application delegate's remote-notification hook: the system hands it each data message's
// payload and a completion that the application must call once it handled it.
using RemoteNotificationHandler =
    std::function<void(const Value& payload, std::function<void(BackgroundFetchResult result)> completion)>;

// The game installs its hook (it forwards to the library); none: data messages are dropped.
void setRemoteNotificationHandler(RemoteNotificationHandler handler);
// Hands the payload to the hook on the main queue.
void deliverRemoteNotification(Value payload);

}  // namespace zorvan::platform
