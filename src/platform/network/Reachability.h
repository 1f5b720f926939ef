#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::platform {

// Reachable when some interface other than loopback is up with an address, or when every given
// service address names a loopback host (a local emulator works without any network). When the
// interfaces cannot be listed at all the answer is true, so the request is tried and fails on its
// own terms instead of being refused. The interfaces' state is kept by a watch on a thread of its
// own: probed once when it starts, then again on each network change it hears of. A caller never
// lists the interfaces itself: before the first probe it waits for it (at most two seconds, after
// which the network counts as reachable); where no change can be heard, a kept "unreachable" is
// probed afresh in the same way.
bool isNetworkReachable(const std::vector<std::string>& serviceAddresses);
// The same, for a caller that keeps whether its services' addresses all name loopback hosts, so
// that a call copies or parses none of them.
enum class ServiceHosts { loopback, remote };
bool isNetworkReachable(ServiceHosts hosts);
// True when reachability is known without the service addresses (an interface is up, or the
// override says so); no system call. Callers that must build the address list ask this first.
bool isNetworkKnownReachable();
// Starts the watch (at launch), so that the first request finds the answer ready.
void startReachabilityProbe();

// Hears the network come back: `onReturn` runs whenever the answer turns from unreachable to
// reachable (an interface came up, or a test lifted its "unreachable" override), on the thread that
// noticed (the watch's, or the test's); it must only hand work on. Heard while the handle lives.
[[nodiscard]] std::shared_ptr<void> observeNetworkReturn(std::function<void()> onReturn);

// Whether the address's host is localhost, 127.0.0.0/8 or ::1. Unparsable addresses are not.
bool isLoopbackAddress(const std::string& address);

// Tests set the answer; none restores the real one.
void setReachabilityOverride(std::optional<bool> reachable);
// Tests replace the listing of the interfaces: whether one is up, none when they cannot be
// listed; a state already kept is listed again at once. An empty function restores the real listing.
void setInterfaceProbe(std::function<std::optional<bool>()> probe);

}  // namespace zorvan::platform
