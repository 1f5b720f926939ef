#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/Service.h"

namespace zorvan::emulator {

// Adjust's server-to-server API for one app: sessions ("<base>/adjust/s2s/session") that make a
// device known and give it an Adjust id, events ("<base>/adjust/s2s/event") and the attribution
// ("<base>/adjust/app/attribution": "ask again later" for the first asks, then the attribution).
// Sessions and events need s2s=1, the app token and the device's identifier for vendor. A session
// taken is answered 200 {"status":"OK"}, no Adjust id in it (the S2S form; setSessionAnswerWithAdid
// gives the SDK's answer instead, with the id). A session is accepted only 30 minutes or more after
// the device's last accepted one (its created_at_unix, else the time it came); one sooner is
// refused as the service was seen to: 500 {"message": "Session failed (Ignoring too frequent
// session. ... min interval: 30m0s)"}. Events need a known device (404 "Device not found" before
// its first session), a 6-character event token, partner parameters as a JSON object of texts, a
// revenue of at least 0.001 with a currency, a time no more than 58 days back (400; the message is
// ours), and per device and token no time earlier than the last one. With S2S
// Security on, sessions and events without "Authorization: Bearer <the app's S2S token>" are
// refused with 202 {"error": "Missing authentication token" | "Wrong authentication token"}.
// Keeps what it took; each form is kept as an object of its fields, partner_params parsed.
class AdjustService final : public Service {
 public:
  static constexpr const char* kAppToken = "2fm9gkqubvpc";
  static constexpr std::int64_t kSessionIntervalSeconds = 30 * 60;
  static constexpr std::int64_t kMaxEventAgeSeconds = 58LL * 24 * 3600;

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // The sessions accepted, in order.
  std::vector<Json> sessions() const;
  // Sessions refused as too frequent.
  int refusedSessions() const;
  std::vector<Json> events() const;
  int attributionAsks() const;
  // The attribution ({"tracker_token", "network", ...}) answered once the device has asked `askLater`
  // times with an "ask_in" of askInMs.
  void setAttribution(Json attribution, int askLater = 1, int askInMs = 10);
  // Sessions answered with the SDK's body: {"app_token", "adid", "timestamp", "message"}.
  void setSessionAnswerWithAdid(bool withAdid);
  // S2S Security: with a token, sessions and events must carry it as their Bearer token.
  void setS2SSecurity(std::optional<std::string> token);
  // The service's clock (Unix seconds) for requests without created_at_unix; the system's by default.
  void setClock(std::function<std::int64_t()> nowSeconds);
  // Forgets what was taken; the devices it knows stay known.
  void clear();

 private:
  std::optional<Json> securityRefusal(const Request& request) const;
  std::int64_t now() const;

  mutable std::mutex mutex_;
  std::vector<Json> sessions_;
  int refusedSessions_ = 0;
  std::vector<Json> events_;
  std::map<std::string, std::string> adids_;               // device (idfv) -> Adjust id
  std::map<std::string, std::int64_t> lastSessionTimes_;   // device -> its last accepted session
  std::map<std::string, std::int64_t> lastEventTimes_;     // device + token -> created_at_unix
  std::map<std::string, int> asks_;                        // device -> attribution asks
  int attributionAsks_ = 0;
  Json attribution_ = Json{{"tracker_token", "abc123"}, {"tracker_name", "Organic"}, {"network", "Organic"}};
  int askLater_ = 1;
  int askInMs_ = 10;
  std::optional<std::string> s2sToken_;
  bool sessionAnswerWithAdid_ = false;
  std::function<std::int64_t()> nowSeconds_;
};

}  // namespace zorvan::emulator
