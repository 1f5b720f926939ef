/*
 * Keeps the entries in a map that answers reads, and mirrors each change to one file per entry on
 * a single writer thread. The constructor queues the sweep and the load ahead of any change;
 * write() and remove() meet in change(), which updates the map first and then queues the disk
 * work. The mutex guards the map and the load flags, and is not held during disk work or
 * completions.
 */
#include "platform/secure/FileSecureStore.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <future>
#include <vector>

#include "platform/files/FileSystem.h"
#include "platform/files/OwnFolder.h"
#include "platform/log/LogSink.h"

namespace zorvan::platform {

namespace {
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

void logError(const std::string& text) { logSink()->write(LogLevel::error, "Zorvan error: secure store: " + text); }
}  // namespace

FileSecureStore::FileSecureStore(std::string directory, std::function<void()> beforeLoad)
    : directory_(std::move(directory)), writer_("zorvan.secure", 1, ExitStage::stores) {
  // First in the writer's queue: every write comes after the load, which never overwrites one.
  writer_.post([this, beforeLoad = std::move(beforeLoad)] {
    if (beforeLoad) beforeLoad();
    if (!usable(false)) {
      // Nothing read from, or written through, a link: the entries live in this process only.
      std::lock_guard lock(mutex_);
      // listingFailed_ stays false here, so read() answers none for an unknown name and never
      // turns to the files behind the link.
      loaded_ = true;
    } else {
      sweep();
      load();
    }
    loadedChanged_.notify_all();
  });
}

// True means only that no link was met: a folder that could not be opened for another reason
// passes too, and is left to the calls that follow.
bool FileSecureStore::usable(bool create) {
  OwnFolder::Refusal refusal = OwnFolder::Refusal::none;
  std::string problem;
  // The data folder and the store's are the library's: neither may be a link.
  if (OwnFolder::open(directory_, 2, &refusal, &problem, create) || refusal != OwnFolder::Refusal::link) return true;
  if (!linkLogged_) {
    linkLogged_ = true;
    logError(problem + ": entries are kept in memory only");
  }
  return false;
}

bool FileSecureStore::isLegacyTemporaryName(const std::string& name) {
  constexpr std::size_t kSuffix = 6;  // mkstemp's "XXXXXX"
  // Needs at least one character before the dot. "token.aB3xYz" has 12 characters and its dot at
  // index 5, so it matches, and so does "token.backup"; "token.json" has an 'e' at index 3 and
  // does not.
  if (name.size() < kSuffix + 2 || name[name.size() - kSuffix - 1] != '.') return false;
  return std::all_of(name.end() - kSuffix, name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

void FileSecureStore::sweep() {
  std::size_t removed = removeStaleTemporaries(directory_);
  if (DIR* entries = ::opendir(directory_.c_str())) {
    // Names are gathered first and removed after closedir(), so this loop does not change the
    // folder while listing it.
    std::vector<std::string> legacy;
    while (const dirent* entry = ::readdir(entries)) {
      if (isSafeFileName(entry->d_name, 128) && isLegacyTemporaryName(entry->d_name)) legacy.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    for (const auto& name : legacy) removed += removeFileDurably(directory_ + "/" + name) ? 1 : 0;
  }
  if (removed > 0) {
    logSink()->write(LogLevel::info, "Zorvan secure store: removed " + std::to_string(removed) +
                                         " temporary files left by an interrupted write");
  }
}

// Queued tasks use `this`, so the writer is shut down before the members they touch are destroyed.
FileSecureStore::~FileSecureStore() { writer_.shutdown(); }

void FileSecureStore::load() {
  std::vector<std::pair<std::string, std::optional<std::string>>> found;
  bool listed = true;
  if (DIR* entries = ::opendir(directory_.c_str())) {
    while (const dirent* entry = ::readdir(entries)) {
      const std::string name = entry->d_name;
      if (!isValidSecureEntryName(name)) continue;  // ".", "..", and nothing this store wrote
      std::string problem;
      // Read without the lock, so callers can go on changing entries. A file that gives no content
      // is recorded as none, and read() then answers none without trying it again.
      auto content = readRegularFile(directory_ + "/" + name, kMaxEntryBytes, &problem);
      if (!problem.empty()) logError(problem);
      found.emplace_back(name, std::move(content));
    }
    ::closedir(entries);
  } else {
    listed = errno == ENOENT;  // no directory yet: no entries
  }
  {
    std::lock_guard lock(mutex_);
    // An entry written or removed since the store was made is newer than the disk.
    for (auto& [name, content] : found) known_.emplace(std::move(name), std::move(content));
    listingFailed_ = !listed;
    loaded_ = true;
  }
  loadedChanged_.notify_all();
}

bool FileSecureStore::isLoaded() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

std::optional<std::string> FileSecureStore::read(const std::string& name) {
  if (!isValidSecureEntryName(name)) {
    logError("invalid entry name");
    return std::nullopt;
  }
  {
    std::unique_lock lock(mutex_);
    // A name already in the map needs no load: after a write of "token", a read of it answers at
    // once even while the load is held back.
    auto answered = [&] { return loaded_ || known_.count(name) > 0; };
    if (!answered()) loadedChanged_.wait(lock, answered);
    if (auto it = known_.find(name); it != known_.end()) return it->second;
    if (!listingFailed_) {
      known_.emplace(name, std::nullopt);
      return std::nullopt;
    }
  }
  // The directory could not be listed (it may be unreadable yet enterable): ask for the entry itself.
  std::string problem;
  std::optional<std::string> content = readRegularFile(directory_ + "/" + name, kMaxEntryBytes, &problem);
  if (!problem.empty()) logError(problem);
  std::lock_guard lock(mutex_);
  // A write made while the file was read wins over what was read.
  auto [it, inserted] = known_.emplace(name, std::move(content));
  return it->second;
}

void FileSecureStore::write(const std::string& name, const std::string& content, Completion completion) {
  change(name, content, std::move(completion));
}

void FileSecureStore::remove(const std::string& name, Completion completion) {
  change(name, std::nullopt, std::move(completion));
}

void FileSecureStore::change(const std::string& name, std::optional<std::string> content, Completion completion) {
  if (!isValidSecureEntryName(name)) {
    logError("invalid entry name");
    finish(completion, false);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Changed before the disk and not undone if the disk fails: the completion then answers false
    // while reads in this process keep giving the new content.
    known_[name] = content;
  }
  const std::string path = directory_ + "/" + name;
  writer_.post([this, directory = directory_, path, content = std::move(content), completion = std::move(completion)] {
    std::string problem;
    bool stored;
    if (!usable(content.has_value())) {
      finish(completion, false);
      return;
    }
    if (content) {
      stored = createPrivateDirectories(directory) && replaceFileAtomically(path, *content, &problem);
      // createPrivateDirectories() is given no place for an error text, so its failure is named
      // here.
      if (problem.empty() && !stored) problem = "cannot create " + directory;
    } else {
      stored = removeFileDurably(path, &problem);
    }
    if (!stored) logError(problem);
    finish(completion, stored);
  });
}

void FileSecureStore::finish(const Completion& completion, bool stored) {
  if (!completion) return;
  // Caught here so that a throwing completion does not unwind the writer's task, or change() when
  // the name was invalid.
  try {
    completion(stored);
  } catch (const std::exception& e) {
    logError(std::string("a completion failed: ") + e.what());
  } catch (...) {
    logError("a completion failed");
  }
}

void FileSecureStore::synchronize() { writer_.waitIdle(); }

bool FileSecureStore::flush(std::chrono::milliseconds timeout) {
  // The writer is serial: once a marker queued now has run, every earlier change has too.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  writer_.post([done] { done->set_value(); });
  return finished.wait_for(timeout) == std::future_status::ready;
}

}  // namespace zorvan::platform
