/*
 * Holds both halves of the game's smaller requests, the class operations and the facade methods
 * behind them: skin updates, A/B test values and the guest session's time stamp, along with two
 * callbacks delivered on the main queue. Failures are not logged here, unlike those that go
 * through onFacade. A test value falls back to the caller's default, and a skin update simply
 * ends.
 */
#include <zorvan/ZorvanSDK.h>

#include "sdk/facade/SharedFacade.h"
#include "platform/runtime/Clock.h"

namespace zorvan {

namespace {

constexpr const char* kLastInitKey = "last_init";

// Runs a query on the shared facade; a failure inside answers the caller's default.
template <class T, class F>
T answer(const T& defaultValue, F&& query) {
  // Getting the facade is inside the try as well, so a failed creation also gives the default: a
  // query that throws with default 5 answers 5.
  try {
    return query(*sharedFacade());
  } catch (...) {
    return defaultValue;
  }
}

}  // namespace

void ZorvanSDK::updateSkins(const std::string& skinName) {
  try {
    sharedFacade()->updateSkins(skinName);
  } catch (...) {
  }
}

std::string ZorvanSDK::ABTestGetString(const std::string& key, const std::string& defaultValue) {
  return answer(defaultValue, [&](ZorvanSDKInstance& facade) { return facade.abTestGetString(key, defaultValue); });
}

std::int64_t ZorvanSDK::ABTestGetInteger(const std::string& key, std::int64_t defaultValue) {
  return answer(defaultValue, [&](ZorvanSDKInstance& facade) { return facade.abTestGetInteger(key, defaultValue); });
}

double ZorvanSDK::ABTestGetNumber(const std::string& key, double defaultValue) {
  return answer(defaultValue, [&](ZorvanSDKInstance& facade) { return facade.abTestGetNumber(key, defaultValue); });
}

bool ZorvanSDK::ABTestGetBool(const std::string& key, bool defaultValue) {
  return answer(defaultValue, [&](ZorvanSDKInstance& facade) { return facade.abTestGetBool(key, defaultValue); });
}

void ZorvanSDKInstance::updateSkins(const std::string& skinName) { skinManager_->updateSkin(skinName); }

std::string ZorvanSDKInstance::abTestGetString(const std::string& key, const std::string& defaultValue) {
  // Test values come from the same configuration as the library's own switches, such as the one
  // runPurchase reads, so a game can read those keys too.
  return jsonConfig_->getString(key, defaultValue);
}

std::int64_t ZorvanSDKInstance::abTestGetInteger(const std::string& key, std::int64_t defaultValue) {
  return jsonConfig_->getInteger(key, defaultValue);
}

double ZorvanSDKInstance::abTestGetNumber(const std::string& key, double defaultValue) {
  return jsonConfig_->getNumber(key, defaultValue);
}

bool ZorvanSDKInstance::abTestGetBool(const std::string& key, bool defaultValue) {
  return jsonConfig_->getBool(key, defaultValue);
}

void ZorvanSDKInstance::resetGuestSessionTimeout() {
  storageData_->saveDouble(platform::clock()->secondsSince1970(), kLastInitKey);
}

void ZorvanSDKInstance::shouldPresent(const std::shared_ptr<platform::ViewController>& viewController) {
  // The shared pointer is captured by value, which keeps the view controller alive until the main
  // queue gets to it.
  toGameOnMain([viewController](ZorvanDelegate& game) { game.zorvanShouldPresentWithViewController(viewController); });
}

void ZorvanSDKInstance::onInvite(const std::optional<std::string>& result, const std::optional<Error>& error) {
  onMain([result, error](ZorvanSDKInstance& self) {
    auto game = self.delegate();
    if (!game) return;
    // Checked when the main queue runs the step, not when the result arrived, so a start-up
    // finished in between lets the real result through. Otherwise both result and error are
    // replaced by code 7.
    if (self.isInitialized()) {
      game->zorvanOnInviteWithResult(result, error);
    } else {
      game->zorvanOnInviteWithResult(std::nullopt, Error::make(7));
    }
  });
}

}  // namespace zorvan
