#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::testing {

// One ordered record of what a road did, across the game's callbacks, log lines, storage writes,
// sent requests and stand-in calls; filled from any thread.
class Timeline {
 public:
  void add(std::string entry);
  std::vector<std::string> entries() const;
  // The entries that begin with the prefix, in order.
  std::vector<std::string> withPrefix(const std::string& prefix) const;
  // The position of the first entry equal to the text, or -1.
  int indexOf(const std::string& entry) const;
  bool contains(const std::string& entry) const { return indexOf(entry) >= 0; }
  int count(const std::string& entry) const;
  // The first of the entries that is not found after the ones before it, or none when all of
  // them stand in the timeline in this order (other entries may come between them).
  std::optional<std::string> firstOutOfOrder(const std::vector<std::string>& expected) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace zorvan::testing
