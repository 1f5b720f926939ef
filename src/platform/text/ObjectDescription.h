#pragma once

#include <string>

#include <zorvan/Value.h>

namespace zorvan::platform {

// A value printed as the platform prints its objects: a dictionary as "{\n    key = value;\n}"
// with its keys in order, an array as "(\n    a,\n    b\n)", nested ones indented by four more
// blanks, a text in double quotes unless it is a plain word, a boolean as 1 or 0, no value as
// "<null>". Nesting deeper than a few levels is printed as "...".
std::string objectDescription(const Value& value);

}  // namespace zorvan::platform
