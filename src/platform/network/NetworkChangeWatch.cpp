#include "platform/network/NetworkChangeWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zorvan::platform {

NetworkChangeWatch::NetworkChangeWatch() {
  fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd_ < 0) return;
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

NetworkChangeWatch::~NetworkChangeWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool NetworkChangeWatch::awaitChange(int stopFd) {
  if (fd_ < 0) return false;
  pollfd watched[2] = {{fd_, POLLIN, 0}, {stopFd, POLLIN, 0}};
  const nfds_t count = stopFd >= 0 ? 2 : 1;
  for (;;) {
    const int ready = ::poll(watched, count, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (watched[0].revents & POLLNVAL)) return false;
    if (count == 2 && watched[1].revents != 0) return false;
    // An overrun shows as an error to read (ENOBUFS), which is a change like any other.
    if (watched[0].revents & (POLLIN | POLLERR)) break;
  }
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) continue;
    if (n == 0) return true;
    // ENOBUFS: events were lost while the queue was full; a change was heard all the same.
    if (errno == EINTR || errno == ENOBUFS) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace zorvan::platform
