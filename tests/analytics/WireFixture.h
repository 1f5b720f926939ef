#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsFixture.h"
#include "telemetry/analytics/ZorvanAdjust.h"
#include "telemetry/analytics/ZorvanAnalyticsFirebase.h"
#include "telemetry/analytics/ZorvanTiktok.h"

namespace zorvan::testing {

// The fan-out over the real Firebase Analytics, Adjust and TikTok sinks against the emulator's
// endpoints, configured with the emulator's app, tokens and an event map.
class WireFixture : public AnalyticsFixture {
 protected:
  static constexpr const char* kLevelToken = "lvl001";
  static constexpr const char* kPurchaseToken = "pur001";

  void SetUp() override;
  void TearDown() override;
  void registerServices() override;

  // Starts the fan-out and waits until Adjust has its session and attribution.
  void start(bool consent = true) {
    analytics()->initialize(consent, nullptr);
    settle();
  }
  // Waits until the fan-out and every sink's client have nothing waiting or out.
  bool settle();
  std::shared_ptr<ZorvanAnalyticsFirebase> firebaseSink();
  std::shared_ptr<ZorvanAdjust> adjustSink();
  std::shared_ptr<ZorvanTiktok> tiktokSink();

  std::vector<std::string> firebaseNames();
  std::vector<std::string> adjustTokens();
  std::vector<std::string> tiktokNames();
  std::vector<std::string> monitoredNames();
  // Each emulator's copy of the event of that name; an empty object when none came.
  Value firebaseEvent(const std::string& name);
  Value tiktokEvent(const std::string& name);
  Value adjustEvent(const std::string& token);
  Value monitoredEvent(const std::string& name);
};

}  // namespace zorvan::testing
