#pragma once

#include "core/standin/StandInJournal.h"
#include "telemetry/analytics/ZorvanAnalyticsFirebaseProtocol.h"

namespace zorvan {

// Stand-in until the Firebase Analytics client exists: every call is only recorded.
class ZorvanAnalyticsFirebase : public ZorvanAnalyticsFirebaseProtocol {
 public:
  void setDeviceId(const std::string&) override { record("setDeviceId"); }
  void setAdid(const std::string&) override { record("setAdid"); }
  void setUserGameId(const std::optional<std::string>& userGameId) override {
    record("setUserGameId", userGameId.value_or(""));
  }
  void logEvent(const std::string& name, const Value&) override { record("logEvent", name); }

 private:
  static void record(const std::string& operation, const std::string& detail = {}) {
    StandInJournal::record("ZorvanAnalyticsFirebase", operation, detail);
  }
};

}  // namespace zorvan
