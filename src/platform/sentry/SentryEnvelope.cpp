/*
 * Writes an event as envelope text and reads such text back before it is sent again. The text is
 * line-based: an envelope header, then for each item a header line and its payload. Writing
 * depends on compact keeping every header on one line and on the item header giving the payload's
 * exact byte count. Reading walks the text once with a single position that each item moves past
 * its own payload, and the first broken rule refuses the whole text.
 */
#include "platform/sentry/SentryEnvelope.h"

#include <openssl/rand.h>

#include <chrono>
#include <ctime>
#include <random>

#include "platform/json/BoundedJson.h"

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

// Indent -1 puts the JSON on one line, with line breaks inside strings escaped, which the
// envelope's line structure needs. Bytes that are not valid UTF-8 are replaced, where the default
// handler would throw and lose the event.
std::string compact(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

}  // namespace

std::string newSentryEventId() {
  unsigned char bytes[16];
  // Only a result of 1 means the bytes were filled; otherwise each byte is the low eight bits of
  // one random_device draw.
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    // High half first, so the byte 0xA7 becomes "a7" and 16 bytes make 32 digits.
    id.push_back(kHex[b >> 4]);
    id.push_back(kHex[b & 0xF]);
  }
  return id;
}

std::string sentryEventEnvelope(const Value& event, const std::string& sdkName, const std::string& sdkVersion) {
  // Serialised once and before the headers, because "length" must count the bytes that are really
  // written, after any replacement of invalid ones. The line break added after the payload is not
  // part of that count.
  const std::string payload = compact(event);
  const Value header{{"event_id", event.value("event_id", std::string())},
                     {"sent_at", rfc3339Now()},
                     {"sdk", {{"name", sdkName}, {"version", sdkVersion}}}};
  const Value item{{"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
  return compact(header) + "\n" + compact(item) + "\n" + payload + "\n";
}

std::string sentryEventCategory(const Value&) { return "error"; }

namespace {

std::optional<SentryEventEnvelope> refuse(std::string* problem, std::string reason) {
  if (problem) *problem = std::move(reason);
  return std::nullopt;
}

bool isEventId(const Value& id) {
  if (!id.is_string()) return false;
  const auto& text = id.get_ref<const std::string&>();
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// One header line: compact JSON, an object.
std::optional<Value> headerLine(std::string_view line) {
  auto header = parseJson(line, nullptr, line.size());
  if (!header || !header->is_object()) return std::nullopt;
  return header;
}

}  // namespace

std::optional<SentryEventEnvelope> readSentryEventEnvelope(std::string_view text, std::size_t maxBytes,
                                                           std::string* problem) {
  if (text.size() > maxBytes) return refuse(problem, "the envelope is larger than allowed");
  std::size_t at = text.find('\n');
  if (at == std::string_view::npos) return refuse(problem, "no envelope header");
  auto header = headerLine(text.substr(0, at));
  if (!header) return refuse(problem, "the envelope header is no JSON object");
  ++at;
  // The loop goes on after the event is found, so a second event or a malformed later item still
  // refuses the envelope.
  std::optional<SentryEventEnvelope> found;
  while (at < text.size()) {
    const auto lineEnd = text.find('\n', at);
    if (lineEnd == std::string_view::npos) return refuse(problem, "an item header without its payload");
    auto item = headerLine(text.substr(at, lineEnd - at));
    if (!item) return refuse(problem, "an item header is no JSON object");
    at = lineEnd + 1;
    std::string_view payload;
    if (auto length = item->find("length"); length != item->end()) {
      // A negative number, a fraction or a number in quotes is refused here, so the conversion
      // below cannot wrap.
      if (!length->is_number_unsigned()) return refuse(problem, "an item's length is no count");
      const auto bytes = length->get<std::uint64_t>();
      // Compared with what is left instead of adding it to the position, so a huge length cannot
      // overflow; the position is at most the text's size here.
      if (bytes > text.size() - at) return refuse(problem, "an item is shorter than its length");
      payload = text.substr(at, static_cast<std::size_t>(bytes));
      at += static_cast<std::size_t>(bytes);
      // The line break after a payload may be missing only at the very end of the text.
      if (at < text.size()) {
        if (text[at] != '\n') return refuse(problem, "no line break after an item");
        ++at;
      }
    } else {
      const auto end = text.find('\n', at);
      payload = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      at = end == std::string_view::npos ? text.size() : end + 1;
    }
    auto type = item->find("type");
    if (type == item->end() || !type->is_string()) return refuse(problem, "an item has no type");
    // The position is already past the payload, so skipping an item leaves it at the next item
    // header.
    if (*type != "event") continue;
    if (found) return refuse(problem, "more than one event");
    JsonError error;
    auto event = parseJson(payload, &error, payload.size());
    if (!event) return refuse(problem, "the event: " + error.message());
    if (!event->is_object()) return refuse(problem, "the event is no JSON object");
    auto headerId = header->find("event_id");
    auto eventId = event->find("event_id");
    // Only the header's id is checked for its form; the comparison then holds the event's id to
    // the same form.
    if (headerId == header->end() || eventId == event->end() || !isEventId(*headerId) || *headerId != *eventId) {
      return refuse(problem, "the event ids are missing or disagree");
    }
    found = SentryEventEnvelope{headerId->get<std::string>(), sentryEventCategory(*event)};
  }
  if (!found) return refuse(problem, "no event");
  return found;
}

}  // namespace zorvan::platform
