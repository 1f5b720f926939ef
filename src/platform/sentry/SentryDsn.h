#pragma once

#include <optional>
#include <string>

namespace zorvan::platform {

// A Sentry project's address: "<scheme>://<public key>[:<secret>]@<host>[:<port>][<path>]/<project id>".
struct SentryDsn {
  std::string scheme;
  std::string publicKey;
  std::optional<std::string> secretKey;  // deprecated, sent when present
  std::string host;                      // with its port, when the DSN names one
  std::string path;                      // "" or "/prefix", never ending with "/"
  std::string projectId;

  // The DSN, or none with the reason in *error (which never repeats the keys). Plain http is
  // only taken for a loopback host.
  static std::optional<SentryDsn> parse(const std::string& text, std::string* error = nullptr);

  // "<scheme>://<host><path>/api/<project id>/envelope/"
  std::string envelopeUrl() const;
  // The X-Sentry-Auth header's value for this client.
  std::string authHeader(const std::string& clientName) const;
};

}  // namespace zorvan::platform
