#pragma once

#include <zorvan/Value.h>

namespace zorvan {

// The value with every null left out (of dictionaries and arrays alike) and nothing nested deeper
// than 16 levels: what user defaults and the outside services can keep.
Value propertyListForm(const Value& value);

// Adds the keys of `values` that `into` lacks; a key already present keeps its value.
void mergeKeepingExisting(Value& into, const Value& values);

}  // namespace zorvan
