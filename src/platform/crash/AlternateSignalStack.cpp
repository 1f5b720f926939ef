#include "platform/crash/AlternateSignalStack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace zorvan::platform {
namespace {

// The stack this library gave the thread, taken back when the thread ends.
class ThreadSignalStack {
 public:
  ThreadSignalStack() = default;
  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;
  ~ThreadSignalStack() {
    if (!mapping_) return;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == stack_) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      // Refused only while a handler runs on it: then the thread is past saving and it stays mapped.
      if (::sigaltstack(&off, nullptr) != 0) return;
    }
    ::munmap(mapping_, mappingBytes_);
  }

  bool install() {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t pageBytes = page > 0 ? static_cast<std::size_t>(page) : 4096;
    const long minimum = ::sysconf(_SC_SIGSTKSZ);
    std::size_t stackBytes = std::max(kAlternateSignalStackBytes, minimum > 0 ? static_cast<std::size_t>(minimum) : 0);
    stackBytes = (stackBytes + pageBytes - 1) / pageBytes * pageBytes;
    const std::size_t total = pageBytes + stackBytes;
    void* mapping = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return false;
    // A guard page below the stack: a handler that overruns it faults instead of writing elsewhere.
    ::mprotect(mapping, pageBytes, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + pageBytes;
    stack.ss_size = stackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
      ::munmap(mapping, total);
      return false;
    }
    mapping_ = mapping;
    mappingBytes_ = total;
    stack_ = stack.ss_sp;
    return true;
  }

 private:
  void* mapping_ = nullptr;
  std::size_t mappingBytes_ = 0;
  void* stack_ = nullptr;
};

}  // namespace

bool useAlternateSignalStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return true;
  thread_local ThreadSignalStack stack;
  return stack.install();
}

}  // namespace zorvan::platform
