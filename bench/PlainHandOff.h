#pragma once

// The least a library can do to take work off the game's thread, for the baselines: each item
// pushed without a lock onto a stack a worker takes whole, the worker (in the scheduling class of
// the library's own workers) woken through an eventfd only when it sleeps, and the items kept
// until the hand-off ends, as requests are kept until their answers.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime/BackgroundThread.h"

namespace zorvan::bench {

template <class Item>
class PlainHandOff {
 public:
  PlainHandOff() : worker_([this] { work(); }) {}
  ~PlainHandOff() {
    stopping_.store(true, std::memory_order_seq_cst);
    wake();
    worker_.join();
    ::close(wakeFd_);
    for (Node* n = inbox_.exchange(nullptr); n;) delete std::exchange(n, n->next);
  }
  PlainHandOff(const PlainHandOff&) = delete;
  PlainHandOff& operator=(const PlainHandOff&) = delete;

  // Any thread.
  void push(Item item) {
    Node* node = new Node{std::move(item), nullptr};
    Node* head = inbox_.load(std::memory_order_relaxed);
    do {
      node->next = head;
    } while (!inbox_.compare_exchange_weak(head, node, std::memory_order_seq_cst, std::memory_order_relaxed));
    if (sleeping_.load(std::memory_order_seq_cst) && sleeping_.exchange(false, std::memory_order_seq_cst)) wake();
  }

 private:
  struct Node {
    Item item;
    Node* next;
  };

  void wake() {
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
  }

  void work() {
    platform::becomeBackgroundThread("bench.handoff");
    std::vector<Item> kept;
    for (;;) {
      for (Node* n = inbox_.exchange(nullptr, std::memory_order_acquire); n;) {
        kept.push_back(std::move(n->item));
        delete std::exchange(n, n->next);
      }
      if (stopping_.load(std::memory_order_seq_cst)) return;
      // Going to sleep: an item pushed from here on wakes the worker, one pushed before is seen.
      sleeping_.store(true, std::memory_order_seq_cst);
      if (inbox_.load(std::memory_order_seq_cst) != nullptr || stopping_.load(std::memory_order_seq_cst)) {
        sleeping_.store(false, std::memory_order_seq_cst);
        continue;
      }
      pollfd watched{wakeFd_, POLLIN, 0};
      (void)::poll(&watched, 1, 1000);
      sleeping_.store(false, std::memory_order_seq_cst);
      std::uint64_t count = 0;
      if (watched.revents & POLLIN) (void)!::read(wakeFd_, &count, sizeof count);
    }
  }

  const int wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::atomic<Node*> inbox_{nullptr};
  std::atomic<bool> sleeping_{false};
  std::atomic<bool> stopping_{false};
  std::thread worker_;
};

}  // namespace zorvan::bench
