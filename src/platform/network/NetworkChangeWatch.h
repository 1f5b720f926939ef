#pragma once

namespace zorvan::platform {

// The kernel's network-change events (a netlink route socket: links, addresses, routes) for a
// thread that polls anyway (the HTTP worker): on each, the reachability state is probed again, so
// a request never probes the interfaces itself.
class NetworkChangeWatch {
 public:
  NetworkChangeWatch();
  ~NetworkChangeWatch();
  NetworkChangeWatch(const NetworkChangeWatch&) = delete;
  NetworkChangeWatch& operator=(const NetworkChangeWatch&) = delete;

  // The socket to poll for reading; -1 when none could be opened (the state is then probed only
  // when it says unreachable).
  int descriptor() const { return fd_; }
  // Reads the pending events and probes the interfaces again.
  void refresh();

 private:
  int fd_ = -1;
};

}  // namespace zorvan::platform
