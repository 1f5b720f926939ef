#pragma once

#include <zorvan/Value.h>

namespace zorvan {

// A response model: reads the keys it knows from a service's answer dictionary.
class ZorvanModel {
 public:
  virtual ~ZorvanModel() = default;
  // Never throws, whatever the dictionary holds. Answers false when a field the model requires
  // was missing or of the wrong kind, so callers can report an error instead of using id 0.
  virtual bool parse(const Value& dictionary) = 0;
};

}  // namespace zorvan
