#pragma once

namespace zorvan::platform {

// The kernel's network-change events: a netlink route socket subscribed to links, addresses and
// routes. It only says that something changed; what is up is read afresh by the caller.
class NetworkChangeWatch {
 public:
  NetworkChangeWatch();
  ~NetworkChangeWatch();
  NetworkChangeWatch(const NetworkChangeWatch&) = delete;
  NetworkChangeWatch& operator=(const NetworkChangeWatch&) = delete;

  // False when no socket could be had (no events will come).
  bool listening() const { return fd_ >= 0; }
  // Blocks until a change is heard and reads every pending event; false when the socket fails
  // (nothing more will be heard) or when `stopFd` (when given) becomes readable.
  bool awaitChange(int stopFd = -1);

 private:
  int fd_ = -1;
};

}  // namespace zorvan::platform
