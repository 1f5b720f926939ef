/*
 * Maps HTTP outcomes to the library's values: a success body becomes an optional dictionary, and a
 * failure body or transport description becomes an Error. Both body paths share parseJson, which
 * lets only JSON objects through, so callers need no further check of the top-level kind.
 */
#include "network/connection/AnswerMapping.h"

#include <limits>

#include "platform/json/BoundedJson.h"

namespace zorvan::answer {

namespace {
// Uses the serializer as the check: dump() in its default strict mode throws on a malformed UTF-8
// sequence.
bool isValidUtf8(const std::string& text) {
  try {
    (void)Value(text).dump();
    return true;
  } catch (const Value::exception&) {
    return false;
  }
}
}  // namespace

Error noConnectionError() { return Error::make(9, "problems with an internet connection"); }

Error errorFromTransport(const std::string& description) { return Error::make(-1, description); }

bool isSuccessStatus(long status) { return status == 200 || status == 201 || status == 204; }

std::optional<Value> parseJson(const std::string& body, ZorvanLoggerProtocol& logger) {
  if (body.empty()) return std::nullopt;
  // The error names the kind and position only: the body may hold a token.
  platform::JsonError error;
  auto parsed = platform::parseJson(body, &error);
  if (!parsed) {
    logger.verboseError("HTTP request error", Error::make(-1, error.message()));
    return std::nullopt;
  }
  if (parsed->is_object()) return parsed;
  return std::nullopt;
}

std::optional<Value> parseBody(const std::string& body, const std::string& mimeType, ZorvanLoggerProtocol& logger) {
  if (body.empty()) return std::nullopt;
  if (mimeType == "text/html") {
    // Checked now because such a text would make a later strict dump() of the dictionary throw.
    if (!isValidUtf8(body)) return std::nullopt;
    return Value{{"data", body}};
  }
  return parseJson(body, logger);
}

Error errorFromBody(const std::string& body, ZorvanLoggerProtocol& logger) {
  auto dictionary = parseJson(body, logger);
  if (!dictionary) return Error::make(-1, "unknown error");
  std::string description = "nil";
  auto message = dictionary->find("error_message");
  if (message != dictionary->end() && message->is_string()) description = message->get<std::string>();
  std::int64_t code = -1;
  auto errorCode = dictionary->find("error_code");
  if (errorCode != dictionary->end()) {
    // The unsigned test comes first since is_number_integer() is true for unsigned values too. A
    // code of 7 gives 7, while 9223372036854775808 is one above the signed maximum and leaves -1;
    // so do 7.5 and "7".
    if (errorCode->is_number_unsigned()) {
      auto value = errorCode->get<std::uint64_t>();
      if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        code = static_cast<std::int64_t>(value);
      }
    } else if (errorCode->is_number_integer()) {
      code = errorCode->get<std::int64_t>();
    }
  }
  return Error::make(code, description);
}

}  // namespace zorvan::answer
