#pragma once

namespace zorvan::platform {

// Named points between the steps of an operation that must survive the process ending anywhere
// (a purchase: the payment kept, the store's answer, the confirmation recorded, ...). A test's game
// process watches them to end itself at one, as a crash or a kill would; in a game nothing watches
// and passing a point costs one atomic load.
using StepWatcher = void (*)(const char* step);
void setStepWatcher(StepWatcher watcher);
void passStep(const char* step);

}  // namespace zorvan::platform
