#pragma once

#include <zorvan/ZorvanModel.h>

namespace zorvan {

// The answer of requests where only success or failure counts.
class ZorvanModelEmpty : public ZorvanModel {
 public:
  bool parse(const Value&) override { return true; }
};

}  // namespace zorvan
