#pragma once

#include <string>
#include <string_view>

#include <zorvan/Value.h>

namespace zorvan::platform {

// The text with every secret left out, wherever it stands:
// - the value after a secret key (SecretKeys.h) and "=" or ":": in a query or a form
//   ("access_token=…&"), in JSON ("\"password\":\"…\"", also escaped inside a JSON text), in free
//   text ("session_secret_key=…", "token: …"); the key and its separator stay, a quoted value
//   keeps its quotes, a JSON object or array under the key goes whole, and an authorisation
//   scheme ("Bearer", "Basic") stays before the credentials it masks; "key" counts as a secret
//   key only as a query or form parameter ("?key=…", "&key=…");
// - the same pairs percent-encoded inside another value, once or more
//   ("next=https%3A%2F%2Fh%3Faccess_token%3D…%26a%3D1"), up to the encoded end of the value;
// - a URL's user information ("https://user:password@host" reads "https://host");
// - every value SecretValues holds, under any key or none, replaced by "***".
std::string maskSecretsInText(std::string_view text);

// The same over a value: every member under a secret key emptied, at any depth, and every text
// masked as above. Walked without recursion; false (the value untouched) when it is nested
// deeper than the one nesting limit.
bool maskSecretsInValue(Value& value);

}  // namespace zorvan::platform
