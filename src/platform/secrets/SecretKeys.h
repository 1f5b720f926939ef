#pragma once

#include <string_view>

namespace zorvan::platform {

// Whether the values under this key are secrets that no log line, event or report may show:
// tokens (session, provider, refresh, identity, payment), receipts, client and API secrets,
// passwords, authorisation headers. Compared without case ("idToken" is "idtoken").
bool isSecretKey(std::string_view key);

// Whether the key holds a credential when it names a query or form parameter ("?key=<API key>"),
// though elsewhere it is an ordinary word ("key": "level" in a game's values).
bool isQueryCredentialKey(std::string_view key);

}  // namespace zorvan::platform
