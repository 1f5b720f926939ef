#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace zorvan::platform {

// The library's part of a normal process exit (main returns, or exit() is called): every thread the
// library started is ended and joined before the exit handlers of the libraries beneath it (OpenSSL,
// libcurl) run, so that no thread of ours is still working, or still holds per-thread state of
// theirs, when they release what they hold. Owners of threads register what ends them; the stages
// run in order, each bounded, and a thread that does not end in time is left to the kernel rather
// than holding up the game's exit.
enum class ExitStage {
  sources,  // what brings work in: the HTTP worker, event streams, the network watch, waiters
  work,     // the executors: what is queued runs, then their threads are joined
  stores,   // the stores' writers: what is pending reaches the disk
  logs,     // the log writer, last, so that every earlier stage's lines are written
};

using ExitDeadline = std::chrono::steady_clock::time_point;

// Holds a registration; releasing it withdraws the registration (waiting for a run of it that has
// begun), so an owner may capture itself by reference and release the handle in its destructor.
class ExitRegistration {
 public:
  ExitRegistration() = default;
  explicit ExitRegistration(std::shared_ptr<void> entry) : entry_(std::move(entry)) {}
  ExitRegistration(ExitRegistration&&) noexcept = default;
  ExitRegistration& operator=(ExitRegistration&& other) noexcept;
  ~ExitRegistration();
  explicit operator bool() const { return entry_ != nullptr; }
  void release();

 private:
  std::shared_ptr<void> entry_;
};

// Registers `end`, called at most once, in its stage of the exit sequence: it ends the owner's
// threads and joins them, waiting no later than the deadline. Installs the sequence on first use.
[[nodiscard]] ExitRegistration onProcessExit(ExitStage stage, std::function<void(ExitDeadline)> end);

// Runs the exit sequence now; it runs once, so the exit handler then finds nothing left to do.
// For tests, and for a game that ends the library before it exits.
void runProcessExit();

// Whether the exit sequence has begun.
bool processExiting();

}  // namespace zorvan::platform
