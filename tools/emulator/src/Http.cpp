/*
 * Reads values out of HTTP requests and builds the common kinds of response. Query strings and
 * form bodies share one percent decoder, and lookups return an empty optional or a null pointer
 * when nothing matches.
 */
#include "emulator/Http.h"

#include <strings.h>

namespace zorvan::emulator {

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the percent sign. A bad or cut-off escape stays as it is:
    // "a+b%21" becomes "a b!", but "100%" and "%zz" are unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i] == '+' ? ' ' : text[i]);
  }
  return out;
}
}  // namespace

// "a=1&&b" gives a="1" and b="", as empty items are skipped. When a name repeats, the last value
// wins, unlike in queryItem.
std::map<std::string, std::string> formFields(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start < body.size()) {
    auto end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    auto item = body.substr(start, end - start);
    auto eq = item.find('=');
    if (!item.empty()) {
      const std::string value = eq == std::string::npos ? std::string() : percentDecode(item.substr(eq + 1));
      fields[percentDecode(item.substr(0, eq))] = value;
    }
    start = end + 1;
  }
  return fields;
}

std::optional<std::string> Request::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    // Header names ignore case; the first match is returned.
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

std::optional<std::string> Request::bearerToken() const {
  auto value = header("Authorization");
  const std::string prefix = "Bearer ";
  // The scheme is matched with exact case, and "Bearer " with nothing after it counts as no token.
  if (!value || value->rfind(prefix, 0) != 0 || value->size() == prefix.size()) return std::nullopt;
  return value->substr(prefix.size());
}

std::optional<std::string> Request::queryItem(const std::string& name) const {
  std::size_t start = 0;
  while (start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    auto item = query.substr(start, end - start);
    auto eq = item.find('=');
    // Splitting comes before decoding, so an encoded "&" or "=" stays inside its value. The first
    // match wins.
    if (percentDecode(item.substr(0, eq)) == name) {
      return eq == std::string::npos ? std::string() : percentDecode(item.substr(eq + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<Json> Request::json() const {
  // The false turns exceptions off, so bad input yields a discarded value. Valid JSON of any type
  // is returned, so callers must check for an object.
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// The pointer refers into parts, so it is valid only while the request lives and parts is
// unchanged.
const FormPart* Request::part(const std::string& name) const {
  for (const auto& p : parts) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

Response Response::json(const Json& body, int status) {
  return Response{status, "application/json", body.dump()};
}

Response Response::error(int status, std::int64_t code, const std::string& message) {
  return json(Json{{"error_code", code}, {"error_message", message}}, status);
}

// The location is sent as given, so callers must encode its parameters beforehand.
Response Response::redirect(const std::string& location) {
  Response response{302, "text/html", ""};
  response.headers.emplace_back("Location", location);
  return response;
}

Response Response::text(const std::string& body, const std::string& contentType, int status) {
  return Response{status, contentType, body};
}

}  // namespace zorvan::emulator
