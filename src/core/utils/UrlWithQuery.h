#pragma once

#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// The base followed by one "key=value&" per entry of the parameters (an object), in its order.
// A "?" starts the query, or nothing when the base already holds one (an "&" when it does not
// end in "?" or "&"). In keys and values spaces become "_" and every other character outside
// the unreserved set is percent-encoded. Texts go as they are, numbers as their decimal text,
// booleans as "true" or "false", null as an empty value, arrays and objects as compact JSON.
std::string urlWithQuery(const std::string& base, const Value& parameters);

}  // namespace zorvan
