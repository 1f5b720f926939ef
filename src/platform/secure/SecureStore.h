#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zorvan::platform {

// Secrets of the application (the session token), kept apart from user defaults.
// Entries are named by the library itself: letters, digits, '.', '_' and '-', not ending in a dot
// and six letters or digits.
class SecureStore {
 public:
  // Whether the change reached durable storage. Runs on the store's own thread.
  using Completion = std::function<void(bool stored)>;

  virtual ~SecureStore() = default;

  // The entry's content, or none. Answers from memory after the first read of an entry.
  virtual std::optional<std::string> read(const std::string& name) = 0;
  // Replaces the entry. Later reads answer the new content at once; the disk is written off the
  // caller's thread and the completion reports the outcome.
  virtual void write(const std::string& name, const std::string& content, Completion completion = nullptr) = 0;
  virtual void remove(const std::string& name, Completion completion = nullptr) = 0;
  // Waits until every earlier write and removal has finished.
  virtual void synchronize() = 0;
  // Waits at most the timeout until every earlier write and removal has finished; false when not.
  virtual bool flush(std::chrono::milliseconds timeout) = 0;
};

// Whether a text may name an entry (never one shaped like a temporary file's name, "name.XXXXXX").
bool isValidSecureEntryName(const std::string& name);

// The application's store, in its data directory. Created on first use.
std::shared_ptr<SecureStore> standardSecureStore();
// Replaces the standard store (tests, the demo); none creates the real one again on next use.
void setStandardSecureStore(std::shared_ptr<SecureStore> store);
// Flushes the standard store when it is open (the game's termination hook; also run at normal
// process exit), waiting at most the timeout.
bool flushStandardSecureStore(std::chrono::milliseconds timeout);

}  // namespace zorvan::platform
