#include "platform/runtime/ProcessExit.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace zorvan::platform {

namespace {

// Each stage gets this long; the game's exit waits for no more than the four together.
constexpr std::chrono::milliseconds kStageBound{2000};

struct Entry {
  ExitStage stage;
  std::function<void(ExitDeadline)> end;
  std::mutex mutex;  // held while `end` runs, so that a withdrawal waits for the run to finish
  std::atomic<std::thread::id> running{};
  bool withdrawn = false;
  bool ran = false;
};

struct Sequence {
  std::mutex mutex;
  std::vector<std::weak_ptr<Entry>> entries;
  std::size_t pruneAt = 64;
  bool installed = false;
  std::atomic<bool> begun{false};
};

Sequence& sequence() {
  static auto* s = new Sequence;  // never destroyed: the exit handler uses it
  return *s;
}

void installLocked(Sequence& s) {
  if (s.installed) return;
  // OpenSSL registers its own exit handler when it is first set up; setting it up before ours is
  // registered makes it run after ours, once no thread of ours uses it. A call that asks for no
  // option returns before that point, so it asks for one that reads no file.
  OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
  s.installed = std::atexit([] { runProcessExit(); }) == 0;
}

void withdraw(const std::shared_ptr<Entry>& entry) {
  // Withdrawn from inside its own run (the owner released by what ends it): nothing to wait for.
  if (entry->running.load() == std::this_thread::get_id()) {
    entry->withdrawn = true;
    return;
  }
  std::lock_guard lock(entry->mutex);
  entry->withdrawn = true;
}

// Runs what is registered for the stage and not yet run, the newest first (an owner made later may
// feed one made earlier); owners registered meanwhile by the stage's own work are run too.
void runStage(ExitStage stage) {
  auto& s = sequence();
  const ExitDeadline deadline = std::chrono::steady_clock::now() + kStageBound;
  for (;;) {
    std::vector<std::shared_ptr<Entry>> due;
    {
      std::lock_guard lock(s.mutex);
      std::erase_if(s.entries, [](const std::weak_ptr<Entry>& e) { return e.expired(); });
      for (auto it = s.entries.rbegin(); it != s.entries.rend(); ++it) {
        auto entry = it->lock();
        if (entry && entry->stage == stage && !entry->ran) due.push_back(std::move(entry));
      }
    }
    if (due.empty()) return;
    for (auto& entry : due) {
      std::lock_guard lock(entry->mutex);
      if (entry->ran) continue;
      entry->ran = true;
      if (entry->withdrawn) continue;
      entry->running.store(std::this_thread::get_id());
      try {
        entry->end(deadline);
      } catch (...) {
        // An owner that cannot end its threads leaves them to the kernel.
      }
      entry->running.store({});
    }
  }
}

}  // namespace

ExitRegistration& ExitRegistration::operator=(ExitRegistration&& other) noexcept {
  if (this != &other) {
    release();
    entry_ = std::move(other.entry_);
  }
  return *this;
}

ExitRegistration::~ExitRegistration() { release(); }

void ExitRegistration::release() {
  if (!entry_) return;
  withdraw(std::static_pointer_cast<Entry>(entry_));
  entry_.reset();
}

ExitRegistration onProcessExit(ExitStage stage, std::function<void(ExitDeadline)> end) {
  auto entry = std::make_shared<Entry>();
  entry->stage = stage;
  entry->end = std::move(end);
  auto& s = sequence();
  std::lock_guard lock(s.mutex);
  installLocked(s);
  // Withdrawn entries go as the list grows, so owners made and ended many times cost nothing.
  if (s.entries.size() >= s.pruneAt) {
    std::erase_if(s.entries, [](const std::weak_ptr<Entry>& e) { return e.expired(); });
    s.pruneAt = std::max<std::size_t>(64, 2 * s.entries.size());
  }
  s.entries.push_back(entry);
  return ExitRegistration(std::move(entry));
}

void runProcessExit() {
  if (sequence().begun.exchange(true)) return;
  for (ExitStage stage : {ExitStage::sources, ExitStage::work, ExitStage::stores, ExitStage::logs}) runStage(stage);
}

bool processExiting() { return sequence().begun.load(std::memory_order_acquire); }

}  // namespace zorvan::platform
