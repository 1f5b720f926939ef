#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/Service.h"

namespace zorvan::emulator {

// Adjust's server-to-server API for one app: sessions ("<base>/adjust/app/session") that make a
// device known and give it an Adjust id, its attribution ("<base>/adjust/app/attribution": "ask
// again later" for the first asks, then the attribution), and events ("<base>/adjust/s2s/event").
// Events need s2s=1, the app token, a known device (404 "Device not found" before its session), a
// 6-character event token, partner parameters as a JSON object of texts, a revenue of at least
// 0.001 with a currency, and per device and token no time earlier than the last one. Keeps what it
// took; each form is kept as an object of its fields, partner_params parsed.
class AdjustService final : public Service {
 public:
  static constexpr const char* kAppToken = "2fm9gkqubvpc";

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  std::vector<Json> sessions() const;
  std::vector<Json> events() const;
  int attributionAsks() const;
  // The attribution ({"tracker_token", "network", ...}) answered once the device has asked `askLater`
  // times with an "ask_in" of askInMs.
  void setAttribution(Json attribution, int askLater = 1, int askInMs = 10);
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Json> sessions_;
  std::vector<Json> events_;
  std::map<std::string, std::string> adids_;               // device (idfv) -> Adjust id
  std::map<std::string, std::int64_t> lastEventTimes_;     // device + token -> created_at_unix
  std::map<std::string, int> asks_;                        // device -> attribution asks
  int attributionAsks_ = 0;
  Json attribution_ = Json{{"tracker_token", "abc123"}, {"tracker_name", "Organic"}, {"network", "Organic"}};
  int askLater_ = 1;
  int askInMs_ = 10;
};

}  // namespace zorvan::emulator
