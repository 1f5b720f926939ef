#include "telemetry/consent/ZorvanIDFAManager.h"

#include "core/standin/StandInJournal.h"
#include "platform/runtime/RunLoop.h"

namespace zorvan {
namespace {

constexpr const char* kService = "ZorvanIDFAManager";

void record(const std::string& operation, const std::string& detail = {}) {
  StandInJournal::record(kService, operation, detail);
}

}  // namespace

void ZorvanIDFAManager::initialize(const std::shared_ptr<ZorvanIDFAManagerDelegate>& delegate) {
  record("initialize");
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

void ZorvanIDFAManager::applicationDidBecomeActive() { record("applicationDidBecomeActive"); }

void ZorvanIDFAManager::checkIDFA(bool consent) {
  record("checkIDFA", consent ? "true" : "false");
  onIDFAManagerChangedIDFA(std::nullopt);
}

void ZorvanIDFAManager::requestIDFA(std::int64_t cancelCount) {
  record("requestIDFA", std::to_string(cancelCount));
  onIDFAManagerChangedIDFA(std::nullopt);
}

void ZorvanIDFAManager::requestPermission(std::int64_t cancelCount) {
  record("requestPermission", std::to_string(cancelCount));
}

void ZorvanIDFAManager::onIDFAManagerChangedIDFA(const std::optional<std::string>& idfa) {
  Value values = {{"att", 3}, {"os", getOsVersion()}, {"idfa", idfa.value_or("nil")}, {"shaIDFA", "nil"}};
  std::optional<Error> error;
  if (!idfa) error = Error::make(10);
  // The delegate is read when the report runs: the first check comes before the delegate is set.
  platform::dispatchMain([weakSelf = weak_from_this(), values, error] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto delegate = self->delegate()) delegate->idfaManagerChangedIDFA(values, error);
  });
}

std::shared_ptr<ZorvanIDFAManagerDelegate> ZorvanIDFAManager::delegate() {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

std::string ZorvanIDFAManager::getOsVersion() { return {}; }

void ZorvanIDFAManager::showFirstAlert() { record("showFirstAlert"); }
void ZorvanIDFAManager::showTrackingTransparencyView() { record("showTrackingTransparencyView"); }
void ZorvanIDFAManager::showSecondAlert() { record("showSecondAlert"); }

void ZorvanIDFAManager::increaseInCancelCount(std::int64_t cancelCount) {
  record("increaseInCancelCount", std::to_string(cancelCount));
}

std::int64_t ZorvanIDFAManager::getCancelCount() { return 0; }

bool ZorvanIDFAManager::allDialogsIsShowed(std::int64_t cancelCount) { return cancelCount > 1; }

std::string ZorvanIDFAManager::getIDFA() { return {}; }

}  // namespace zorvan
