#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorvan::platform {

// Reachable when some interface other than loopback is up with an address, or when every given
// service address names a loopback host (a local emulator works without any network). When the
// interfaces cannot be listed at all the answer is true, so the request is tried and fails on its
// own terms instead of being refused. The interfaces' state is kept: probed once, then again on
// each network change the HTTP worker hears of; a kept "unreachable" is probed afresh. Probes run
// on a thread of their own: a caller that needs one waits for it (at most two seconds, after which
// the network counts as reachable), but never lists the interfaces itself.
bool isNetworkReachable(const std::vector<std::string>& serviceAddresses);
// True when reachability is known without the service addresses (an interface is up, or the
// override says so); no system call. Callers that must build the address list ask this first.
bool isNetworkKnownReachable();
// Probes the interfaces now and keeps the answer (the network-change watch).
void refreshReachability();
// Starts the first probe in the background when none has been made (at launch), so that the
// first request finds the answer ready.
void startReachabilityProbe();

// Whether the address's host is localhost, 127.0.0.0/8 or ::1. Unparsable addresses are not.
bool isLoopbackAddress(const std::string& address);

// Tests set the probe's answer; none restores the real probe.
void setReachabilityOverride(std::optional<bool> reachable);

}  // namespace zorvan::platform
