#pragma once

#include <algorithm>
#include <chrono>

namespace zorvan::platform {

// The wait before a stream that ended is opened again. It doubles with each reconnect, from
// `initial` up to `maximum`, and starts over only after a connection that stayed open for
// `healthy`: a good event alone does not reset it, so a server that fails the same way soon after
// every start (an oversized line after the first event, say) is not asked again every half second.
class ReconnectBackoff {
 public:
  struct Policy {
    std::chrono::milliseconds initial{500};
    std::chrono::milliseconds maximum{30'000};
    std::chrono::milliseconds healthy{60'000};
  };

  ReconnectBackoff() = default;
  explicit ReconnectBackoff(Policy policy) : policy_(policy), next_(policy.initial) {}

  // The wait after a connection that was open for `openFor` (zero when it never opened).
  std::chrono::milliseconds after(std::chrono::steady_clock::duration openFor) {
    if (openFor >= policy_.healthy) next_ = policy_.initial;
    const auto wait = next_;
    next_ = std::min(next_ * 2, policy_.maximum);
    return wait;
  }

 private:
  Policy policy_;
  std::chrono::milliseconds next_ = policy_.initial;
};

}  // namespace zorvan::platform
