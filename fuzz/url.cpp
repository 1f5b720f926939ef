// Any text as an address: parsed, its parts read, rebuilt from them; the query and
// percent-encoding helpers over the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/utils/UrlWithQuery.h"
#include "network/connection/QueryString.h"
#include "network/connection/RequestLogLine.h"
#include "platform/url/PercentEncoding.h"
#include "platform/url/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto url = platform::Url::parse(text)) {
    // A valid address is printable ASCII throughout, and so is its decoded host, which C APIs read.
    for (unsigned char c : text) {
      if (c <= 0x20 || c >= 0x7F) __builtin_trap();
    }
    if (auto host = url->host()) {
      for (unsigned char c : *host) {
        if (c < 0x20 || c == 0x7F) __builtin_trap();
      }
    }
    (void)url->resourceSpecifier();
    (void)url->path();
    (void)url->queryItems();
    (void)url->queryValue("access_token");
    platform::UrlComponents parts;
    parts.scheme = url->scheme();
    parts.host = url->host();
    parts.port = url->port();
    parts.path = url->path();
    parts.queryItems = url->queryItems();
    parts.fragment = url->fragment();
    if (auto rebuilt = parts.url()) {
      // What the components build is itself a valid address.
      if (!platform::Url::parse(rebuilt->absoluteString())) __builtin_trap();
    }
  }
  const std::string encoded = platform::percentEncode(text);
  auto decoded = platform::percentDecode(encoded);
  if (!decoded || *decoded != text) __builtin_trap();  // encoding round-trips
  (void)platform::percentDecode(text);
  (void)maskedAddress(text);
  const Value parameters = {{text, text}, {"n", static_cast<std::int64_t>(size)}};
  const std::string withQuery = urlWithQuery(text, parameters);
  (void)queryString(parameters);
  (void)platform::Url::parse(withQuery);
  return 0;
}
