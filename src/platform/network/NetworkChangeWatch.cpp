#include "platform/network/NetworkChangeWatch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/network/Reachability.h"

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
    return;
  }
  // Changes before the watch began are caught by one probe now.
  refreshReachability();
}

NetworkChangeWatch::~NetworkChangeWatch() {
  if (fd_ >= 0) ::close(fd_);
}

void NetworkChangeWatch::refresh() {
  // The events only say that something changed; what is up is read afresh.
  char buffer[8192];
  while (::recv(fd_, buffer, sizeof buffer, 0) > 0) {
  }
  refreshReachability();
}

}  // namespace zorvan::platform
