#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <zorvan/Value.h>

namespace zorvan::platform {

// 32 lower-case hexadecimal digits from the system's random source.
std::string newSentryEventId();

// One event as an envelope: the envelope header (event id, time of sending, SDK), the item header
// with the payload's length, the payload. The event must carry its "event_id".
std::string sentryEventEnvelope(const Value& event, const std::string& sdkName, const std::string& sdkVersion);

// The data category the service counts an event item under, for its rate limits: "error", whether
// or not the event holds an exception (the service has no other category for events).
std::string sentryEventCategory(const Value& event);

// An event envelope as read back from the outbox.
struct SentryEventEnvelope {
  std::string eventId;
  std::string category;  // sentryEventCategory of its event
};

// Reads a kept envelope by the service's grammar, strictly and within limits: at most maxBytes,
// each header one line of compact JSON (an object), each item's payload as long as its header
// says (or up to the next line break), exactly one event item, whose JSON object (within the one
// nesting limit) carries the envelope header's event id (32 lower-case hex digits). Items of other
// types are skipped. None, with the reason in *problem, for anything else.
std::optional<SentryEventEnvelope> readSentryEventEnvelope(std::string_view text, std::size_t maxBytes,
                                                           std::string* problem = nullptr);

}  // namespace zorvan::platform
