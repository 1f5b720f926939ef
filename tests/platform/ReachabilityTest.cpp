#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/network/NetworkChangeWatch.h"
#include "platform/network/Reachability.h"

namespace zorvan::platform {
namespace {

TEST(ReachabilityTest, LoopbackHostsNeedNoNetwork) {
  struct Case {
    std::string address;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1:8080/api/", true}, {"http://127.9.9.9/", true},         {"http://localhost/x", true},
      {"http://LOCALHOST:1/", true},        {"http://[::1]:99/", true},          {"https://account.tarvo.games/api/", false},
      {"http://10.0.0.1/", false},          {"http://128.0.0.1/", false},        {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLoopbackAddress(c.address), c.loopback) << c.address;

  EXPECT_TRUE(isNetworkReachable({"http://127.0.0.1:1/", "http://localhost:2/"}));
  setReachabilityOverride(false);
  EXPECT_FALSE(isNetworkReachable({"http://127.0.0.1:1/"}));
  setReachabilityOverride(true);
  EXPECT_TRUE(isNetworkReachable({"https://account.tarvo.games/api/"}));
  setReachabilityOverride(std::nullopt);
}

// Offline, a request is answered from the state the watch keeps, not by listing the interfaces
// again per request on the game's thread.
TEST(ReachabilityTest, ADownNetworkIsAnsweredFromTheKeptStateWithoutAListingPerRequest) {
  if (!NetworkChangeWatch().listening()) GTEST_SKIP() << "no network-change events can be heard here";
  // Shared: the watch's thread may still hold a copy of the listing after the test.
  struct Interfaces {
    std::atomic<int> listings{0};
    std::atomic<bool> up{false};
  };
  auto interfaces = std::make_shared<Interfaces>();
  auto listing = [interfaces]() -> std::optional<bool> {
    ++interfaces->listings;
    return interfaces->up.load();
  };
  setInterfaceProbe(listing);
  startReachabilityProbe();
  const std::vector<std::string> remote{"https://account.tarvo.games/api/"};
  EXPECT_FALSE(isNetworkReachable(remote));  // the first request waits for the first listing
  const int afterFirst = interfaces->listings.load();
  EXPECT_GE(afterFirst, 1);
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(isNetworkReachable(remote));
  // A change the machine itself makes meanwhile may add a listing, never one per request.
  EXPECT_LE(interfaces->listings.load(), afterFirst + 2);

  // Listed again (as on a change), the network is up for the next request.
  interfaces->up = true;
  std::atomic<int> returns{0};
  auto observation = observeNetworkReturn([&] { ++returns; });
  setInterfaceProbe(listing);
  EXPECT_TRUE(isNetworkReachable(remote));
  EXPECT_TRUE(isNetworkKnownReachable());
  EXPECT_EQ(returns.load(), 1);  // heard once, on the listing that found it up
  setInterfaceProbe(nullptr);
}

TEST(ReachabilityTest, TheNetworksReturnIsHeardWhileTheHandleLives) {
  // The interfaces stay up meanwhile, whatever the machine's watch hears: only the override moves.
  setInterfaceProbe([]() -> std::optional<bool> { return true; });
  startReachabilityProbe();
  (void)isNetworkReachable({"https://account.tarvo.games/api/"});
  std::atomic<int> returns{0};
  auto observation = observeNetworkReturn([&] { ++returns; });
  setReachabilityOverride(true);
  setReachabilityOverride(false);
  EXPECT_EQ(returns.load(), 0);  // going down is no return
  setReachabilityOverride(std::nullopt);
  EXPECT_EQ(returns.load(), 1);
  setReachabilityOverride(false);
  setReachabilityOverride(true);
  EXPECT_EQ(returns.load(), 2);
  observation.reset();
  setReachabilityOverride(false);
  setReachabilityOverride(std::nullopt);
  EXPECT_EQ(returns.load(), 2);
  setInterfaceProbe(nullptr);
}

}  // namespace
}  // namespace zorvan::platform
