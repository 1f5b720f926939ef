/*
 * Cuts a DSN text into its parts from left to right: the scheme before "://", the keys before the
 * first "@", the host before the next "/", and the remainder split at its last "/" into path and
 * project id. Keys, host, path and project id are each checked against a fixed set of characters,
 * so the parts that envelopeUrl and authHeader join hold no spaces, commas or line breaks. Those
 * two use the fields as they stand, so a SentryDsn filled in without parse skips the checks.
 */
#include "platform/sentry/SentryDsn.h"

namespace zorvan::platform {
namespace {

bool fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

bool isToken(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
      return false;
  }
  return true;
}

bool isHost(const std::string& host) {
  if (host.empty()) return false;
  for (unsigned char c : host) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == ':' || c == '[' || c == ']'))
      return false;
  }
  return true;
}

bool isPath(const std::string& path) {
  for (unsigned char c : path) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == '.' || c == '/' || c == '~'))
      return false;
  }
  // An empty path passes, since a project may sit directly under the host; ".." is refused
  // wherever it stands, even inside a longer name.
  return path.find("..") == std::string::npos;
}

bool isLoopback(const std::string& hostAndPort) {
  std::string host = hostAndPort;
  if (!host.empty() && host[0] == '[') {
    // Takes what stands between the brackets: for "[::1]:9000" the "]" is at 4, so three
    // characters from 1 give "::1".
    host = host.substr(1, host.find(']') - 1);
  } else if (auto colon = host.rfind(':'); colon != std::string::npos) {
    host = host.substr(0, colon);
  }
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

std::optional<SentryDsn> SentryDsn::parse(const std::string& text, std::string* error) {
  SentryDsn dsn;
  const auto schemeEnd = text.find("://");
  // The comma drops the false that fail returns, so one statement both records the reason and
  // answers none.
  if (schemeEnd == std::string::npos) return fail(error, "no scheme"), std::nullopt;
  dsn.scheme = text.substr(0, schemeEnd);
  if (dsn.scheme != "https" && dsn.scheme != "http") return fail(error, "the scheme is neither https nor http"), std::nullopt;
  const std::string rest = text.substr(schemeEnd + 3);
  const auto at = rest.find('@');
  if (at == std::string::npos) return fail(error, "no public key"), std::nullopt;
  const std::string keys = rest.substr(0, at);
  const auto colon = keys.find(':');
  dsn.publicKey = keys.substr(0, colon);
  // "key:" with nothing after the colon still sets an empty secret, which the next check refuses;
  // without a colon the secret stays unset.
  if (colon != std::string::npos) dsn.secretKey = keys.substr(colon + 1);
  if (!isToken(dsn.publicKey) || (dsn.secretKey && !isToken(*dsn.secretKey))) {
    return fail(error, "the key is empty or holds characters a key cannot have"), std::nullopt;
  }
  const std::string location = rest.substr(at + 1);
  const auto slash = location.find('/');
  if (slash == std::string::npos) return fail(error, "no project id"), std::nullopt;
  dsn.host = location.substr(0, slash);
  if (!isHost(dsn.host)) return fail(error, "the host is empty or malformed"), std::nullopt;
  std::string pathAndProject = location.substr(slash);
  if (pathAndProject.find_first_of("?#") != std::string::npos) {
    return fail(error, "a query or fragment has no place in it"), std::nullopt;
  }
  while (pathAndProject.size() > 1 && pathAndProject.back() == '/') pathAndProject.pop_back();
  // "/prefix/42" gives project "42" and path "/prefix"; "/42" gives project "42" and an empty
  // path; "/" alone leaves no project id and is refused below.
  const auto lastSlash = pathAndProject.rfind('/');
  dsn.projectId = pathAndProject.substr(lastSlash + 1);
  dsn.path = pathAndProject.substr(0, lastSlash);
  if (!isToken(dsn.projectId)) return fail(error, "no project id"), std::nullopt;
  if (!isPath(dsn.path)) return fail(error, "the path is malformed"), std::nullopt;
  if (dsn.scheme == "http" && !isLoopback(dsn.host)) {
    return fail(error, "plain http is only taken for a loopback host"), std::nullopt;
  }
  return dsn;
}

std::string SentryDsn::envelopeUrl() const { return scheme + "://" + host + path + "/api/" + projectId + "/envelope/"; }

std::string SentryDsn::authHeader(const std::string& clientName) const {
  std::string header = "Sentry sentry_version=7, sentry_client=" + clientName + ", sentry_key=" + publicKey;
  if (secretKey) header += ", sentry_secret=" + *secretKey;
  return header;
}

}  // namespace zorvan::platform
