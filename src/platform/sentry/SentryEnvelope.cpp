#include "platform/sentry/SentryEnvelope.h"

#include <openssl/rand.h>

#include <chrono>
#include <ctime>
#include <random>

namespace zorvan::platform {
namespace {

std::string rfc3339Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string compact(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

}  // namespace

std::string newSentryEventId() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id.push_back(kHex[b >> 4]);
    id.push_back(kHex[b & 0xF]);
  }
  return id;
}

std::string sentryEventEnvelope(const Value& event, const std::string& sdkName, const std::string& sdkVersion) {
  const std::string payload = compact(event);
  const Value header{{"event_id", event.value("event_id", std::string())},
                     {"sent_at", rfc3339Now()},
                     {"sdk", {{"name", sdkName}, {"version", sdkVersion}}}};
  const Value item{{"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
  return compact(header) + "\n" + compact(item) + "\n" + payload + "\n";
}

}  // namespace zorvan::platform
