#include <zorvan/ZorvanSDK.h>

#include "sdk/facade/SharedFacade.h"

namespace zorvan {

void ZorvanSDK::analyticsTrackWithEvent(const std::string& event, const std::optional<Value>& values) {
  try {
    sharedFacade()->analyticsTrack(event, values);
  } catch (...) {
    // An event is never worth disturbing the game's frame.
  }
}

void ZorvanSDKInstance::analyticsTrack(const std::string& event, const std::optional<Value>& values) {
  // Only the library reports confirmed purchases; a game's event of that name would count twice.
  if (event == "sdk_purchase") return;
  analytics_->trackEvent(event, values);
}

}  // namespace zorvan
