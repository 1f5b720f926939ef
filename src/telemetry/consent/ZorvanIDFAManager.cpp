/*
 * Takes the player through the tracking permission and reports each outcome to the delegate.
 * checkIDFA() is the entry: it reports an identifier already known, asks while prompts remain, or
 * reports none. The stored cancel count picks the prompt, pending_ keeps further checks out while
 * one is open, and lastIdfa_ keeps the first identifier obtained. Outcomes go through
 * onIDFAManagerChangedIDFA(), which moves them to the main queue. Callbacks hold the manager
 * weakly, so it has to be owned by a shared_ptr.
 */
#include "telemetry/consent/ZorvanIDFAManager.h"

#include "platform/application/UrlOpener.h"
#include "platform/crypto/Sha1.h"
#include "platform/device/DeviceFacts.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan {

namespace {

using platform::TrackingAuthorizationStatus;

// The application's page in the system's settings.
constexpr const char* kSettingsUrl = "app-settings:";
// Count 0 leads to the system prompt and count 1 to the library's dialog; from 2 on checkIDFA()
// reports no identifier without asking.
constexpr std::int64_t kPromptsPerInstallation = 2;

}  // namespace

void ZorvanIDFAManager::initialize(const std::shared_ptr<ZorvanIDFAManagerDelegate>& delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

std::shared_ptr<ZorvanIDFAManagerDelegate> ZorvanIDFAManager::delegate() {
  std::lock_guard lock(mutex_);
  // Gives null when no delegate was set or it has since been destroyed; the caller then drops the
  // report.
  return delegate_.lock();
}

std::optional<std::string> ZorvanIDFAManager::lastIdfa() {
  std::lock_guard lock(mutex_);
  return lastIdfa_;
}

bool ZorvanIDFAManager::trackingAuthorized() const {
  return platform::trackingAuthorization()->status() == TrackingAuthorizationStatus::authorized;
}

void ZorvanIDFAManager::applicationDidBecomeActive() {
  if (auto known = lastIdfa()) {
    // Tracking may have been allowed in the system's settings while the game was in the
    // background. That is picked up here, but only after checkIDFA() was given consent; otherwise
    // nothing is reported.
    onIDFAManagerChangedIDFA(known);
  } else if (eulaAccepted() && trackingAuthorized()) {
    onIDFAManagerChangedIDFA(getIDFA());
  }
}

void ZorvanIDFAManager::checkIDFA(bool consent) {
  // Two checks at start-up must not open the prompt twice or count one refusal twice.
  if (isPending()) return;
  if (auto known = lastIdfa()) {
    onIDFAManagerChangedIDFA(known);
    return;
  }
  // Stored before any prompt, because applicationDidBecomeActive() relies on it to read the
  // identifier later.
  eulaAccepted_.store(consent);
  const auto count = getCancelCount();
  if (consent && count < kPromptsPerInstallation) {
    requestIDFA(count);
  } else {
    onIDFAManagerChangedIDFA(std::nullopt);
  }
}

void ZorvanIDFAManager::requestIDFA(std::int64_t cancelCount) {
  if (trackingAuthorized()) {
    onIDFAManagerChangedIDFA(getIDFA());
    return;
  }
  requestPermission(cancelCount);
}

// Counts other than 0 and 1 show nothing and report nothing, so a caller that needs an answer must
// check the count first, as checkIDFA() does.
void ZorvanIDFAManager::requestPermission(std::int64_t cancelCount) {
  if (cancelCount == 0) {
    showFirstAlert();
  } else if (cancelCount == 1) {
    showSecondAlert();
  }
}

void ZorvanIDFAManager::onIDFAManagerChangedIDFA(const std::optional<std::string>& idfa) {
  {
    std::lock_guard lock(mutex_);
    // The first identifier stays: a later one does not replace it, and a report of none does not
    // clear it. The report itself carries the argument, not the stored value.
    if (!lastIdfa_) lastIdfa_ = idfa;
  }
  Value values = {{"att", 3},
                  {"os", getOsVersion()},
                  {"idfa", idfa.value_or("nil")},
                  {"shaIDFA", idfa ? platform::sha1Hex(*idfa) : std::string("nil")}};
  std::optional<Error> error;
  if (!idfa) error = Error::make(10);
  // The delegate is read when the report runs: the first check comes before the delegate is set.
  platform::dispatchMain([weakSelf = weak_from_this(), values = std::move(values), error] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto delegate = self->delegate()) delegate->idfaManagerChangedIDFA(values, error);
  });
}

std::string ZorvanIDFAManager::getOsVersion() { return platform::deviceFacts()->systemVersion(); }

void ZorvanIDFAManager::showFirstAlert() {
  logger_->verbose("ZorvanIDFAManager: showFirstAlert");
  // Set before the request, so that an answer arriving at once is not overwritten by a late true.
  pending_.store(true);
  platform::trackingAuthorization()->requestAuthorization([weakSelf = weak_from_this()](TrackingAuthorizationStatus status) {
    auto self = weakSelf.lock();
    if (!self) return;
    // Only a denial uses up a prompt; a status that is neither denied nor authorized reports no
    // identifier and leaves the count alone.
    if (status == TrackingAuthorizationStatus::denied) {
      self->increaseInCancelCount(self->getCancelCount());
      self->onIDFAManagerChangedIDFA(std::nullopt);
      self->showTrackingTransparencyView();
    } else if (status == TrackingAuthorizationStatus::authorized) {
      self->onIDFAManagerChangedIDFA(self->getIDFA());
    } else {
      self->onIDFAManagerChangedIDFA(std::nullopt);
    }
    // Cleared last, so a check that gets past isPending() already reads the raised count.
    self->pending_.store(false);
  });
}

void ZorvanIDFAManager::openSettings() { platform::urlOpener()->open(kSettingsUrl); }

void ZorvanIDFAManager::showTrackingTransparencyView() {
  platform::dispatchMain([weakSelf = weak_from_this()] {
    if (auto self = weakSelf.lock()) self->router_->showTrackingTransparencyView([] { openSettings(); });
  });
}

void ZorvanIDFAManager::showSecondAlert() {
  // Set here rather than in the queued block, so a check made before the block runs is ignored
  // too.
  pending_.store(true);
  platform::dispatchMain([weakSelf = weak_from_this()] {
    auto self = weakSelf.lock();
    if (!self) return;
    self->logger_->verbose("ZorvanIDFAManager: showSecondAlert");
    // Counted before the dialog shows: leaving the game meanwhile still uses up the prompt.
    self->increaseInCancelCount(self->getCancelCount());
    const std::string text = self->bundle_->string("ads_msg");
    const std::string header = self->bundle_->string("warning");
    std::weak_ptr<ZorvanIDFAManager> weak = self;
    self->router_->showIDFAView(
        header, text,
        [weak] {
          // Nothing is reported on this path: the player is off to the settings, and the result is
          // looked up when the application becomes active again.
          if (auto manager = weak.lock()) manager->pending_.store(false);
          openSettings();
        },
        [weak] {
          auto manager = weak.lock();
          if (!manager) return;
          manager->pending_.store(false);
          manager->onIDFAManagerChangedIDFA(std::nullopt);
        });
  });
}

// Saves the given count plus one, so callers pass the current count: after the first refusal 0
// becomes 1, and the second dialog makes it 2.
void ZorvanIDFAManager::increaseInCancelCount(std::int64_t cancelCount) {
  storageData_->saveNSInteger(cancelCount + 1, kCancelCountKey);
}

std::int64_t ZorvanIDFAManager::getCancelCount() { return storageData_->loadNSInteger(kCancelCountKey); }

bool ZorvanIDFAManager::allDialogsIsShowed(std::int64_t cancelCount) { return cancelCount > 1; }

// The callers in this class make sure that tracking is authorized before they ask for the
// identifier.
std::string ZorvanIDFAManager::getIDFA() {
  return platform::advertisingIdentifier(*platform::trackingAuthorization(), *platform::standardUserDefaults());
}

}  // namespace zorvan
