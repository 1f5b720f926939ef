/*
 * Turns the service's answers into a map from category to the time its limit ends, which
 * blockedUntil then consults. update picks the one source that counts for an answer, the helpers
 * turn its text into a duration from now, and limit merges that into the map without shortening
 * what is there. Entries are not removed when they end; blockedUntil passes over them by comparing
 * with the time it is given, so callers must use the same clock for both.
 */
#include "platform/sentry/SentryRateLimits.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace zorvan::platform {
namespace {

std::optional<std::string_view> header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    // Header names are compared without regard to case. The sizes are compared first, so a longer
    // name that merely starts the same does not match.
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Empty parts are kept: "a,,b" gives three, and an empty text gives one, so the first element
// exists for every input.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Seconds as the service writes them ("60", "2.5"); none for anything else.
std::optional<double> secondsIn(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.size() > 32) return std::nullopt;
  double value = 0;
  // Zero while reading whole digits, then the weight of the last decimal read. For "2.5" the value
  // is 2, the point sets the scale to 1, and the 5 is added at 0.1. A second point, a sign or an
  // exponent gives none.
  double scale = 0;
  for (char c : text) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        scale /= 10;
        value += (c - '0') * scale;
      }
    } else {
      return std::nullopt;
    }
  }
  return value;
}

// An HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT") as seconds from now.
std::optional<double> secondsUntilDate(std::string_view text, double nowSecondsSince1970) {
  std::tm parts{};
  const std::string copy(trim(text));
  const char* end = ::strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
  // Text left over after the date makes it unreadable.
  if (!end || *end != '\0') return std::nullopt;
  // timegm reads the fields as UTC. A date already past gives a negative number, which after turns
  // into no wait.
  return static_cast<double>(::timegm(&parts)) - nowSecondsSince1970;
}

Duration after(double secondsFromNow) {
  // Written as a negation so that a NaN also ends up here.
  if (!(secondsFromNow > 0)) return Duration::zero();
  // Beyond a day it is a misreading, not a limit to sit out.
  return platform::seconds(std::min(secondsFromNow, 86400.0));
}

}  // namespace

void SentryRateLimits::limit(const std::string& category, TimePoint until) {
  auto [it, added] = until_.emplace(category, until);
  if (!added && until > it->second) it->second = until;
}

void SentryRateLimits::readRateLimits(std::string_view text, TimePoint now) {
  for (auto group : split(text, ',')) {
    group = trim(group);
    if (group.empty()) continue;
    const auto fields = split(group, ':');
    // For "120:error;session:organization" both categories are held for 120 seconds and the third
    // field is not read. Seconds that cannot be read count as 60.
    const TimePoint until = now + after(secondsIn(fields[0]).value_or(60));
    const std::string_view categories = fields.size() > 1 ? trim(fields[1]) : std::string_view();
    if (categories.empty()) {
      limit("", until);
      continue;
    }
    for (auto category : split(categories, ';')) {
      category = trim(category);
      if (!category.empty()) limit(std::string(category), until);
    }
  }
}

void SentryRateLimits::update(long status, const HttpHeaders& headers, TimePoint now, double nowSecondsSince1970) {
  // When this header is present Retry-After is not looked at, even for a 429.
  if (auto limits = header(headers, "X-Sentry-Rate-Limits")) {
    readRateLimits(*limits, now);
    return;
  }
  if (status != 429) return;
  // Stays empty when there is no readable Retry-After, which differs from a readable "0": the
  // first gives the default limit, the second no wait.
  std::optional<double> wait;
  if (auto retryAfter = header(headers, "Retry-After")) {
    wait = secondsIn(*retryAfter);
    if (!wait) wait = secondsUntilDate(*retryAfter, nowSecondsSince1970);
  }
  limit("", now + (wait ? after(*wait) : kDefaultLimit));
}

std::optional<TimePoint> SentryRateLimits::blockedUntil(std::string_view category, TimePoint now) const {
  std::optional<TimePoint> until;
  // The limit on everything and the category's own both apply, so the later end wins: 60 seconds
  // on "" and 10 on "error" hold "error" for 60. A limit that ends exactly now no longer holds.
  for (const std::string& key : {std::string(), std::string(category)}) {
    auto it = until_.find(key);
    if (it != until_.end() && it->second > now && (!until || it->second > *until)) until = it->second;
  }
  return until;
}

}  // namespace zorvan::platform
