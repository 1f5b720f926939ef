#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

namespace platform {
class Application;
enum class BackgroundFetchResult;
}  // namespace platform

// What the phone's system does for the library and a desktop game does in its place: it gives
// the library's main queue its turns, names its application and hands over the links and push
// messages that arrive for it. Call these on the game's main thread.
class ZorvanHost {
 public:
  using RemoteNotificationHandler =
      std::function<void(const Value& payload, std::function<void(platform::BackgroundFetchResult)> completion)>;

  // Once a frame: runs the work queued before the call and the timers that are due (server
  // answers, the library's screens and most callbacks to the game run here), never waits, and
  // answers how many ran. The first call makes the calling thread the library's main thread.
  static std::size_t runMainQueueOnce();

  // The running application, for ZorvanSDK::didFinishLaunchingWithOptions: its directory is the
  // setting ZORVAN_APP_DIR or else the executable's, and holds the game's Info.plist. As a phone's
  // application, it has a key window from then on, which the library's screens are presented
  // over; the game reads, draws and drives them through ZorvanScreen (ZorvanScreen.h).
  static platform::Application& application();

  // A link to the game's own URL scheme that the game was started with or handed on (a sign-in
  // provider's redirect, an invitation): given to ZorvanSDK::sceneOpenUrl. False, and nothing
  // given, when it is not an absolute URL.
  static bool openUrl(const std::string& url);
  // A web link the game took over from the browser (the web pay station's return link): given to
  // ZorvanSDK::sceneUserActivity as a web-browsing activity. False when it is not an absolute URL.
  static bool continueWebLink(const std::string& url);

  // The game's hook for push data messages that arrive while it runs; it forwards each to
  // ZorvanSDK::didReceiveRemoteNotification. Without one, data messages are dropped.
  static void setRemoteNotificationHandler(RemoteNotificationHandler handler);
};

}  // namespace zorvan
