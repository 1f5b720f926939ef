#include "platform/network/Reachability.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pthread.h>
#include <strings.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace zorvan::platform {

namespace {

// -1: no override, 0: unreachable, 1: reachable.
std::atomic<int>& overrideState() {
  static auto* state = new std::atomic<int>(-1);
  return *state;
}

// The interfaces as last probed. -1: never probed, 0: none up, 1: one up (or they cannot be listed).
std::atomic<int>& interfaceState() {
  static auto* state = new std::atomic<int>(-1);
  return *state;
}

// How long a caller waits for a probe before it takes the network for reachable (the request is
// then tried and fails on its own terms).
constexpr std::chrono::seconds kProbeWait{2};

// Probes run on a thread of their own, one at a time, so that the caller's thread (the game's)
// never lists the interfaces itself.
struct Probes {
  std::mutex mutex;
  std::condition_variable finished;
  bool running = false;
  std::uint64_t done = 0;
};

Probes& probes() {
  static auto* state = new Probes;
  return *state;
}

// Starts a probe unless one is under way; answers the count of probes done once it has finished,
// or none when no thread could be had.
std::optional<std::uint64_t> startProbeLocked(Probes& p) {
  if (!p.running) {
    try {
      std::thread([] {
        pthread_setname_np(pthread_self(), "zorvan.reach");
        refreshReachability();
        auto& p = probes();
        {
          std::lock_guard lock(p.mutex);
          p.running = false;
          ++p.done;
        }
        p.finished.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      return std::nullopt;
    }
    p.running = true;
  }
  return p.done + 1;
}

// Waits (bounded) for a probe that ends after this call began.
void awaitFreshProbe() {
  auto& p = probes();
  std::unique_lock lock(p.mutex);
  const auto target = startProbeLocked(p);
  if (!target) {
    lock.unlock();
    refreshReachability();
    return;
  }
  p.finished.wait_for(lock, kProbeWait, [&] { return p.done >= *target; });
}

bool someInterfaceIsUp(bool& probed) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    probed = false;
    return false;
  }
  probed = true;
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const int family = i->ifa_addr->sa_family;
    up = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return up;
}

bool allLoopback(const std::vector<std::string>& addresses) {
  if (addresses.empty()) return false;
  // Parsing ten addresses costs more than the probe itself: remember the last answer for the
  // last set of addresses (the addresses only, never the state of the network).
  static auto* mutex = new std::mutex;
  static auto* lastAddresses = new std::vector<std::string>;
  static bool lastAnswer = false;
  {
    std::lock_guard lock(*mutex);
    if (*lastAddresses == addresses) return lastAnswer;
  }
  bool answer = true;
  for (const auto& address : addresses) answer = answer && isLoopbackAddress(address);
  std::lock_guard lock(*mutex);
  *lastAddresses = addresses;
  lastAnswer = answer;
  return answer;
}

}  // namespace

bool isLoopbackAddress(const std::string& address) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return false;
  char* rawHost = nullptr;
  if (curl_url_get(url.get(), CURLUPART_HOST, &rawHost, 0) != CURLUE_OK || !rawHost) return false;
  std::string host(rawHost);
  curl_free(rawHost);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (strcasecmp(host.c_str(), "localhost") == 0) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

void refreshReachability() {
  bool probed = false;
  const bool up = someInterfaceIsUp(probed);
  interfaceState().store(up || !probed ? 1 : 0, std::memory_order_release);
}

bool isNetworkKnownReachable() {
  const int forced = overrideState().load(std::memory_order_acquire);
  if (forced >= 0) return forced == 1;
  return interfaceState().load(std::memory_order_acquire) == 1;
}

bool isNetworkReachable(const std::vector<std::string>& serviceAddresses) {
  const int forced = overrideState().load(std::memory_order_acquire);
  if (forced >= 0) return forced == 1;
  if (interfaceState().load(std::memory_order_acquire) == 1) return true;
  // Local services need no interface; that answer does not depend on the network's state.
  if (allLoopback(serviceAddresses)) return true;
  // Never probed, or down when last probed (a watch may not be running): ask the interfaces now.
  awaitFreshProbe();
  // Still unknown after the wait: the request is tried.
  return interfaceState().load(std::memory_order_acquire) != 0;
}

void startReachabilityProbe() {
  if (interfaceState().load(std::memory_order_acquire) != -1) return;
  auto& p = probes();
  std::lock_guard lock(p.mutex);
  (void)startProbeLocked(p);  // without a thread, the first request probes instead
}

void setReachabilityOverride(std::optional<bool> reachable) {
  overrideState().store(reachable ? (*reachable ? 1 : 0) : -1);
}

}  // namespace zorvan::platform
