#pragma once

#include <cstddef>

namespace zorvan::platform {

// The size of the stack each thread gets for the crash handler (its guard page not counted).
inline constexpr std::size_t kAlternateSignalStackBytes = 64 * 1024;

// Gives the calling thread a signal stack of its own, so that the crash handler still runs when
// the thread's stack has overflowed. A thread that already has one (the game's own, or one a
// sanitizer set) keeps it. The stack is freed when the thread ends. Answers whether the thread
// has a signal stack now.
bool useAlternateSignalStack();

}  // namespace zorvan::platform
