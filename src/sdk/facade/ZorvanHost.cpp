/*
 * Stands in for the system in a host program: it turns plain URL strings into the scene events an
 * application would receive and hands them to ZorvanSDK. It also gives access to the main run
 * loop, the application object and the remote-notification handler. Both URL entries pass the same
 * check first and answer false, with nothing delivered, when it fails.
 */
#include <zorvan/ZorvanHost.h>

#include <zorvan/ZorvanSDK.h>

#include "platform/application/Application.h"
#include "platform/application/OpenURLContext.h"
#include "platform/application/UserActivity.h"
#include "platform/push/RemoteNotificationHandler.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/HostWindow.h"
#include "platform/url/Url.h"

namespace zorvan {

namespace {

// What the system hands an application is always absolute.
std::optional<platform::Url> absolute(const std::string& text) {
  auto url = platform::Url::parse(text);
  // Text without a scheme, such as "shop/item", is refused just like text that does not parse.
  if (!url || !url->scheme()) return std::nullopt;
  return url;
}

}  // namespace

std::size_t ZorvanHost::runMainQueueOnce() { return platform::RunLoop::main().runOnce(); }

platform::Application& ZorvanHost::application() {
  // As a phone's application, the game has its key window from launch.
  platform::hostWindow();
  return *platform::Application::current();
}

bool ZorvanHost::openUrl(const std::string& url) {
  auto parsed = absolute(url);
  if (!parsed) return false;
  ZorvanSDK::sceneOpenUrl({platform::OpenURLContext{*parsed, std::nullopt}});
  return true;
}

bool ZorvanHost::continueWebLink(const std::string& url) {
  auto parsed = absolute(url);
  if (!parsed) return false;
  ZorvanSDK::sceneUserActivity(platform::UserActivity{platform::kUserActivityTypeBrowsingWeb, std::move(parsed)});
  return true;
}

void ZorvanHost::setRemoteNotificationHandler(RemoteNotificationHandler handler) {
  platform::setRemoteNotificationHandler(std::move(handler));
}

}  // namespace zorvan
