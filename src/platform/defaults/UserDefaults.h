#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Value.h>

namespace zorvan::platform {

// Typed property-list values under text keys: texts, integers and doubles (kept apart),
// booleans, data, and arrays and dictionaries of them. A null has no stored form.
// Every operation may be called from any thread; reads never wait for the disk.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;

  virtual std::optional<Value> object(const std::string& key) const = 0;
  // The stored value itself, without a copy: it is never changed in place (a write replaces it).
  virtual std::shared_ptr<const Value> sharedObject(const std::string& key) const = 0;
  // The keys that begin with the prefix, in key order (waits, like a read, until they are loaded).
  virtual std::vector<std::string> keys(const std::string& prefix) const = 0;
  // A count of the writes and removals so far: a reader that keeps something it read may keep it
  // while the count has not moved. Never blocks.
  std::uint64_t changeCount() const { return changes_.load(std::memory_order_acquire); }
  // Stores the value; a value with no stored form is refused (logged) and false answered.
  virtual bool set(const std::string& key, Value value) = 0;
  virtual void remove(const std::string& key) = 0;
  // Returns once every earlier write is on disk; false when one of the writes since the
  // previous call could not be stored.
  virtual bool synchronize() = 0;
  // Waits at most the timeout until every earlier write is on disk; false when they are not (yet).
  virtual bool flush(std::chrono::milliseconds timeout) = 0;
  // Whether a read of the key answers at once, without waiting for the store to load. Never blocks.
  virtual bool isReadable(const std::string& /*key*/) const { return true; }
  // Asks for the key's value (small ones only) to be kept where the next launch reads it first,
  // so that reading it then does not wait for the rest of the store.
  virtual void keepForLaunch(const std::string& /*key*/) {}
  // While on, every key read is asked for with keepForLaunch() (the launch hook's reads).
  virtual void noteLaunchReads(bool /*on*/) {}

 protected:
  // Called by the implementations after each change is visible to readers.
  void noteChange() { changes_.fetch_add(1, std::memory_order_acq_rel); }

 private:
  std::atomic<std::uint64_t> changes_{0};
};

// Deeper values are refused: the encoders recurse, and no real setting nests like this. Items
// inside this many arrays and dictionaries are the deepest stored (and read back).
inline constexpr int kMaxStoredDepth = 256;

// Whether the value can be stored: no null anywhere inside, and not nested deeper than kMaxStoredDepth.
bool hasStoredForm(const Value& value);
// hasStoredForm(), logging the refusal of a write under the key (for the implementations).
bool acceptForStorage(const std::string& key, const Value& value);

// The standard instance of the application, in its data directory. Opened on first use.
std::shared_ptr<UserDefaults> standardUserDefaults();
// Replaces the standard instance (tests, the demo); none opens the real one again on next use.
void setStandardUserDefaults(std::shared_ptr<UserDefaults> defaults);
// Flushes the standard instance when it is open (the game's termination hook; also run at normal
// process exit), waiting at most the timeout.
bool flushStandardUserDefaults(std::chrono::milliseconds timeout);

}  // namespace zorvan::platform
