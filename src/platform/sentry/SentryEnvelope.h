#pragma once

#include <string>

#include <zorvan/Value.h>

namespace zorvan::platform {

// 32 lower-case hexadecimal digits from the system's random source.
std::string newSentryEventId();

// One event as an envelope: the envelope header (event id, time of sending, SDK), the item header
// with the payload's length, the payload. The event must carry its "event_id".
std::string sentryEventEnvelope(const Value& event, const std::string& sdkName, const std::string& sdkVersion);

}  // namespace zorvan::platform
