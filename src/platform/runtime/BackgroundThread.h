#pragma once

#include <string>

namespace zorvan::platform {

// Names the calling thread (the first 15 characters count) and puts it in the scheduler's batch
// class: woken by the game's thread, it never preempts it, so handing work over costs the game only
// the wake-up, not the work. Where the class is refused, the thread keeps its own.
void becomeBackgroundThread(const std::string& name);

}  // namespace zorvan::platform
