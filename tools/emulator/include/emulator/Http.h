#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace zorvan::emulator {

using Json = nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

struct FormPart {
  std::string name;
  std::string fileName;
  std::string contentType;
  std::string data;
};

// A request as the emulator received it.
struct Request {
  std::string method;
  std::string path;   // decoded path, without the query
  std::string target; // path and query exactly as sent
  std::string query;  // the raw text after "?", as sent
  Headers headers;
  std::string body;
  std::vector<FormPart> parts;          // multipart form parts, when the body was a form
  std::vector<std::string> captures;    // the route pattern's groups
  int remotePort = 0;                   // the client's port: one per connection it keeps
  std::string remoteAddress;            // the client's address

  // First header of that name (any case), or none.
  std::optional<std::string> header(const std::string& name) const;
  // The access token of an "Authorization: Bearer <token>" header.
  std::optional<std::string> bearerToken() const;
  // The first query item of that name, percent-decoded.
  std::optional<std::string> queryItem(const std::string& name) const;
  // The body parsed as JSON; none when it is no JSON.
  std::optional<Json> json() const;
  const FormPart* part(const std::string& name) const;
};

// The fields of a form-encoded body ("a=1&b=2"), percent-decoded, "+" read as a space; a later
// field replaces an earlier one of the same name.
std::map<std::string, std::string> formFields(const std::string& body);

// Writes one piece of a streamed answer; false once the client has gone.
using StreamWriter = std::function<bool(const std::string& chunk)>;

struct Response {
  Response(int status = 200, std::string contentType = "application/json", std::string body = {})
      : status(status), contentType(std::move(contentType)), body(std::move(body)) {}

  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  Headers headers;  // added to the answer's own
  // When set, the body is streamed instead: this runs on the server's thread until it returns.
  std::function<void(const StreamWriter& write)> stream;

  static Response json(const Json& body, int status = 200);
  // The services' failure body: {"error_code": code, "error_message": message}.
  static Response error(int status, std::int64_t code, const std::string& message);
  static Response text(const std::string& body, const std::string& contentType = "text/html", int status = 200);
  // 302 to the location (a browser follows it; a custom scheme goes to the application).
  static Response redirect(const std::string& location);
};

}  // namespace zorvan::emulator
