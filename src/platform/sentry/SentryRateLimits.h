#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/HttpRequest.h"
#include "platform/runtime/Clock.h"

namespace zorvan::platform {

// The limits the Sentry service announced, per data category, and until when each holds.
// A 429 answer limits by its X-Sentry-Rate-Limits header ("<seconds>:<categories>:<scope>[:…]",
// groups separated by commas, categories by ";", none meaning all), else by its Retry-After
// (seconds, or an HTTP date: every category), else every category for 60 seconds. An answer of
// any other status may carry X-Sentry-Rate-Limits too. Of two limits on a category the longer holds.
class SentryRateLimits {
 public:
  static constexpr Duration kDefaultLimit = std::chrono::seconds(60);

  void update(long status, const HttpHeaders& headers, TimePoint now, double nowSecondsSince1970);
  // Holds the category ("" for every one) back until then, unless it is held longer already.
  void limit(const std::string& category, TimePoint until);
  // Until when the category may not be sent; none when it may be now.
  std::optional<TimePoint> blockedUntil(std::string_view category, TimePoint now) const;

 private:
  void readRateLimits(std::string_view header, TimePoint now);

  std::map<std::string, TimePoint> until_;  // by category; "" for every category
};

}  // namespace zorvan::platform
