#pragma once

#include <memory>

#include "sdk/facade/ZorvanSDKInstance.h"

// Test entry points: a game never replaces the shared facade.
namespace zorvan::testing {

// Registers every service in the current shared container and installs a facade resolved from it
// as the shared instance (tests register their own services over the table afterwards).
std::shared_ptr<ZorvanSDKInstance> installFreshFacade();
// Forgets the shared instance; the next class operation creates one again.
void resetFacade();

}  // namespace zorvan::testing
