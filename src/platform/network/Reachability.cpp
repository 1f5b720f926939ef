#include "platform/network/Reachability.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/eventfd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/network/NetworkChangeWatch.h"
#include "platform/runtime/LibraryThread.h"
#include "platform/runtime/ProcessExit.h"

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

std::mutex& probeOverrideMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::function<std::optional<bool>()>& probeOverride() {
  static auto* probe = new std::function<std::optional<bool>()>;
  return *probe;
}

// The observers of the network's return, held weakly: a handle's end removes its observer.
struct ReturnObservers {
  std::mutex mutex;
  std::vector<std::weak_ptr<std::function<void()>>> observers;
};

ReturnObservers& returnObservers() {
  static auto* observers = new ReturnObservers;
  return *observers;
}

void notifyNetworkReturn() {
  std::vector<std::shared_ptr<std::function<void()>>> live;
  {
    auto& o = returnObservers();
    std::lock_guard lock(o.mutex);
    std::erase_if(o.observers, [&](const auto& weak) {
      auto observer = weak.lock();
      if (!observer) return true;
      live.push_back(std::move(observer));
      return false;
    });
  }
  for (const auto& observer : live) (*observer)();
}

// Whether an interface other than loopback is up with an address; none when they cannot be listed.
std::optional<bool> someInterfaceIsUp() {
  std::function<std::optional<bool>()> replaced;
  {
    std::lock_guard lock(probeOverrideMutex());
    replaced = probeOverride();
  }
  if (replaced) return replaced();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const int family = i->ifa_addr->sa_family;
    up = family == AF_INET || family == AF_INET6;
  }
  freeifaddrs(list);
  return up;
}

// The watch's thread: the interfaces are listed there, never on a caller's thread.
struct Watch {
  std::mutex mutex;
  std::condition_variable probed;
  bool running = false;
  bool stopping = false;  // the process exits: no watch starts again
  int stopFd = -1;        // readable once the watch is to end
  LibraryThread thread;
  ExitRegistration atExit;
  // The kept state follows every change (it is current whenever it has been probed once).
  std::atomic<bool> hearsChanges{false};
  std::uint64_t probes = 0;
};

Watch& watch() {
  static auto* state = new Watch;
  return *state;
}

// Lists the interfaces and keeps the answer; the watch's last probe also marks it ended, under the
// same lock, so that no caller waits for a probe that will not come.
void probe(bool hearsChanges, bool last) {
  const auto up = someInterfaceIsUp();
  const int before = interfaceState().exchange(up.value_or(true) ? 1 : 0, std::memory_order_acq_rel);
  auto& w = watch();
  {
    std::lock_guard lock(w.mutex);
    w.hearsChanges.store(hearsChanges, std::memory_order_release);
    ++w.probes;
    if (last) w.running = false;
  }
  w.probed.notify_all();
  if (before == 0 && up.value_or(true) && overrideState().load(std::memory_order_acquire) < 0) notifyNetworkReturn();
}

void runWatch(int stopFd) {
  // Listening before the first probe, so that no change between the two goes unheard.
  NetworkChangeWatch changes;
  bool listening = changes.listening();
  probe(listening, !listening);
  while (listening) {
    listening = changes.awaitChange(stopFd);
    // When nothing more will be heard, a later caller that finds the network down starts another.
    probe(listening, !listening);
  }
}

// Starts the watch unless it runs; answers the count of probes to wait for (the next one), or none
// when no thread could be had.
void endWatch(ExitDeadline deadline) {
  auto& w = watch();
  LibraryThread thread;
  {
    std::lock_guard lock(w.mutex);
    w.stopping = true;
    if (w.stopFd >= 0) (void)eventfd_write(w.stopFd, 1);
    thread = std::move(w.thread);
  }
  thread.joinUntil(deadline);
}

std::optional<std::uint64_t> startWatchLocked(Watch& w) {
  if (w.stopping) return std::nullopt;
  if (!w.running) {
    if (w.stopFd < 0) w.stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    try {
      // A watch that ended (its socket failed) is joined here; it no longer takes this lock.
      w.thread = LibraryThread("zorvan.reach", [fd = w.stopFd] { runWatch(fd); });
    } catch (const std::system_error&) {
      return std::nullopt;
    }
    if (!w.atExit) w.atExit = onProcessExit(ExitStage::sources, endWatch);
    w.running = true;
  }
  return w.probes + 1;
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

bool isNetworkKnownReachable() {
  const int forced = overrideState().load(std::memory_order_acquire);
  if (forced >= 0) return forced == 1;
  return interfaceState().load(std::memory_order_acquire) == 1;
}

bool isNetworkReachable(const std::vector<std::string>& serviceAddresses) {
  if (isNetworkKnownReachable()) return true;  // no need to look at the addresses
  return isNetworkReachable(allLoopback(serviceAddresses) ? ServiceHosts::loopback : ServiceHosts::remote);
}

bool isNetworkReachable(ServiceHosts hosts) {
  const int forced = overrideState().load(std::memory_order_acquire);
  if (forced >= 0) return forced == 1;
  if (interfaceState().load(std::memory_order_acquire) == 1) return true;
  // Local services need no interface; that answer does not depend on the network's state.
  if (hosts == ServiceHosts::loopback) return true;
  auto& w = watch();
  // Down, and the watch would have heard of any change since.
  if (interfaceState().load(std::memory_order_acquire) == 0 && w.hearsChanges.load(std::memory_order_acquire)) {
    return false;
  }
  {
    // Never probed, or down where no change can be heard: wait for the next probe.
    std::unique_lock lock(w.mutex);
    if (w.probes > 0 && w.hearsChanges.load(std::memory_order_relaxed)) {
      return interfaceState().load(std::memory_order_acquire) != 0;
    }
    const auto target = startWatchLocked(w);
    if (target) {
      w.probed.wait_for(lock, kProbeWait, [&] { return w.probes >= *target; });
    } else {
      lock.unlock();
      probe(false, false);  // no thread to be had: the only way left to know
    }
  }
  // Still unknown after the wait: the request is tried.
  return interfaceState().load(std::memory_order_acquire) != 0;
}

void startReachabilityProbe() {
  auto& w = watch();
  std::lock_guard lock(w.mutex);
  (void)startWatchLocked(w);  // without a thread, the first request probes instead
}

void setInterfaceProbe(std::function<std::optional<bool>()> replacement) {
  {
    std::lock_guard lock(probeOverrideMutex());
    probeOverride() = std::move(replacement);
  }
  // A state already kept is listed again at once, as a change would have it.
  auto& w = watch();
  std::unique_lock lock(w.mutex);
  if (w.probes == 0) return;
  const bool hearsChanges = w.hearsChanges.load(std::memory_order_relaxed);
  lock.unlock();
  probe(hearsChanges, false);
}

void setReachabilityOverride(std::optional<bool> reachable) {
  const int before = overrideState().exchange(reachable ? (*reachable ? 1 : 0) : -1);
  // Lifting "unreachable" brings the network back (the real answer is taken to be reachable here:
  // a request that finds otherwise fails on its own terms).
  if (before == 0 && (!reachable || *reachable)) notifyNetworkReturn();
}

std::shared_ptr<void> observeNetworkReturn(std::function<void()> onReturn) {
  auto observer = std::make_shared<std::function<void()>>(std::move(onReturn));
  auto& o = returnObservers();
  std::lock_guard lock(o.mutex);
  o.observers.push_back(observer);
  return observer;
}

}  // namespace zorvan::platform
