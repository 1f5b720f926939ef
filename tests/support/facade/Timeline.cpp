/*
 * Keeps the recorded entries in one list behind a mutex and answers questions about their order
 * and number. Searches work on a copy taken by entries(), so entries added meanwhile do not affect
 * a running search.
 */
#include "support/facade/Timeline.h"

#include <algorithm>

namespace zorvan::testing {

void Timeline::add(std::string entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

std::vector<std::string> Timeline::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> Timeline::withPrefix(const std::string& prefix) const {
  std::vector<std::string> out;
  // Goes through entries() without locking here, because the mutex is not recursive and locking it
  // twice on one thread must not happen.
  for (auto& e : entries()) {
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  }
  return out;
}

int Timeline::indexOf(const std::string& entry) const {
  auto all = entries();
  auto it = std::find(all.begin(), all.end(), entry);
  return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

int Timeline::count(const std::string& entry) const {
  auto all = entries();
  return static_cast<int>(std::count(all.begin(), all.end(), entry));
}

std::optional<std::string> Timeline::firstOutOfOrder(const std::vector<std::string>& expected) const {
  auto all = entries();
  auto at = all.begin();
  for (const auto& entry : expected) {
    at = std::find(at, all.end(), entry);
    if (at == all.end()) return entry;
    // Steps past the match so that a repeated expectation needs its own entry: with a, b recorded,
    // expecting a, a returns the second a.
    ++at;
  }
  return std::nullopt;
}

void Timeline::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace zorvan::testing
