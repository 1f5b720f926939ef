// Any bytes as a realtime-database event stream: read in pieces of a size the first byte picks,
// each event applied to the observed value. The value never nests past the one nesting limit, and
// a refused event leaves it as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/eventstream/EventStreamParser.h"
#include "platform/firebase/ObservedValue.h"
#include "platform/json/BoundedJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::platform;
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  EventStreamParser parser(64 * 1024);
  ObservedValue value;
  auto onEvent = [&](const ServerSentEvent& event) {
    const zorvan::Value before = *value.value();
    const auto outcome = value.apply(event.event, event.data);
    if (!value.value() || !withinNestingLimit(*value.value())) __builtin_trap();
    if (outcome != ObservedValue::Outcome::changed && *value.value() != before) __builtin_trap();
    if (value.value()->is_object() && value.value()->empty()) __builtin_trap();  // an empty value is null
    (void)value.value()->dump();
    return true;
  };
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    if (parser.feed(stream.substr(at, piece), onEvent) != EventStreamParser::Status::ok) break;
  }
  return 0;
}
