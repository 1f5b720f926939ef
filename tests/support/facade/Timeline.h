#pragma once

#include <mutex>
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
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace zorvan::testing
