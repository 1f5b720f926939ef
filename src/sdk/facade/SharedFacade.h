#pragma once

#include <memory>

#include "sdk/facade/ZorvanSDKInstance.h"

namespace zorvan {

// The facade's shared instance: created once, on the first use, after every service was
// registered in the shared container; it is then resolved from the container.
std::shared_ptr<ZorvanSDKInstance> sharedFacade();
// The shared instance when it exists; never creates one.
std::shared_ptr<ZorvanSDKInstance> existingSharedFacade();

}  // namespace zorvan
