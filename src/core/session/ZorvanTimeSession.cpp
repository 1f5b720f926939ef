/*
 * Computes a session's length and converts its two times to and from a JSON object.
 */
#include <zorvan/ZorvanTimeSession.h>

#include <limits>

#include "core/json/JsonFields.h"

namespace zorvan {

std::int64_t ZorvanTimeSession::calculate() const {
  std::int64_t length = 0;
  // A difference beyond 64 bits is clamped: start -1 with the largest stop gives the maximum. A
  // stop before the start gives a negative length.
  if (__builtin_sub_overflow(stopTime_, startTime_, &length)) {
    return stopTime_ > startTime_ ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return length;
}

void ZorvanTimeSession::encode(Value& archive) const {
  // Other keys of an existing object survive; any other value is replaced.
  if (!archive.is_object()) archive = Value::object();
  archive["_startTime"] = startTime_;
  archive["_stopTime"] = stopTime_;
}

std::optional<ZorvanTimeSession> ZorvanTimeSession::fromCoder(const Value& archive) {
  auto start = integerField(archive, "_startTime");
  auto stop = integerField(archive, "_stopTime");
  if (!start || !stop) return std::nullopt;
  return ZorvanTimeSession(*start, *stop);
}

}  // namespace zorvan
