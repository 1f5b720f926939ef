#include "core/facade/SharedFacade.h"

#include <mutex>

#include "core/container/ZorvanContainer.h"
#include "core/facade/FacadeTesting.h"

namespace zorvan {
namespace {

struct Shared {
  std::mutex mutex;  // the once-only guard of the creation
  std::shared_ptr<ZorvanSDKInstance> instance;
};

Shared& shared() {
  static auto* s = new Shared;  // lives as long as the process: never destroyed at exit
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

std::shared_ptr<ZorvanDelegate> gameDelegate() {
  auto facade = existingSharedFacade();
  return facade ? facade->delegate() : nullptr;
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
