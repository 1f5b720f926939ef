#include "sdk/facade/SharedFacade.h"

#include <mutex>

#include "core/delegate/GameDelegate.h"
#include "sdk/container/ZorvanContainer.h"
#include "sdk/facade/FacadeTesting.h"

namespace zorvan {
namespace {

struct Shared {
  std::mutex mutex;  // the once-only guard of the creation
  std::shared_ptr<ZorvanSDKInstance> instance;
};

// The game's callback object held by the shared instance, if any; never creates the facade.
std::shared_ptr<ZorvanDelegate> facadeDelegate() {
  auto facade = existingSharedFacade();
  return facade ? facade->delegate() : nullptr;
}

Shared& shared() {
  // Lives as long as the process: never destroyed at exit. Until it exists there is no facade,
  // so the lower subsystems see no game delegate.
  static auto* s = [] {
    setGameDelegateSource(&facadeDelegate);
    return new Shared;
  }();
  return *s;
}

std::shared_ptr<ZorvanSDKInstance> create() {
  ZorvanContainer::registerAllServices();
  return Container::shared()->resolve<ZorvanSDKInstance>();
}

}  // namespace

std::shared_ptr<ZorvanSDKInstance> sharedFacade() {
  auto& s = shared();
  std::lock_guard lock(s.mutex);
  if (!s.instance) s.instance = create();
  return s.instance;
}

std::shared_ptr<ZorvanSDKInstance> existingSharedFacade() {
  auto& s = shared();
  std::lock_guard lock(s.mutex);
  return s.instance;
}

namespace testing {

std::shared_ptr<ZorvanSDKInstance> installFreshFacade() {
  auto instance = create();
  auto& s = shared();
  std::lock_guard lock(s.mutex);
  s.instance = instance;
  return instance;
}

void resetFacade() {
  std::shared_ptr<ZorvanSDKInstance> old;
  auto& s = shared();
  std::lock_guard lock(s.mutex);
  old = std::move(s.instance);
}

}  // namespace testing
}  // namespace zorvan
