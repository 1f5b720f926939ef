#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulator/Service.h"

namespace zorvan::emulator {

// TikTok's Events API for one app ("<base>/tiktok/open_api/v1.3/event/track/"): the access token in
// the Access-Token header, event_source "app" with the TikTok app id, and per event a name, an
// integer time in seconds and app.app_id; the standard properties "value" (a number) and
// "currency" (an ISO 4217 code) in their types. Refusals come as a non-zero "code" in an HTTP 200 answer,
// as the service gives them. Keeps every event it took, each with the request's event_source_id;
// an event whose event_id it took already is taken again without being kept twice (deduplication).
class TiktokService final : public Service {
 public:
  static constexpr const char* kAccessToken = "tt-access-7f3c9a";
  static constexpr const char* kTiktokAppId = "7300000000000000001";
  static constexpr const char* kAppId = "id6450000001";

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  std::vector<Json> events() const;
  int requestCount() const;
  // The next `times` requests are refused with that code and message (inside HTTP 200).
  void refuse(std::int64_t code, const std::string& message, int times = 1);
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Json> events_;
  int requests_ = 0;
  std::optional<std::pair<std::int64_t, std::string>> refusal_;
  int refusals_ = 0;
  std::set<std::string> eventIds_;
};

}  // namespace zorvan::emulator
