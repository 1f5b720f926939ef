// Any bytes as an envelope kept in the Sentry outbox, read the way the client reads it back before
// sending it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/sentry/SentryClient.h"
#include "platform/sentry/SentryEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::platform;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto envelope = readSentryEventEnvelope(text, SentryClient::kMaxEnvelopeBytes)) {
    if (envelope->eventId.size() != 32) __builtin_trap();
    if (envelope->category != "error" && envelope->category != "default") __builtin_trap();
  }
  return 0;
}
