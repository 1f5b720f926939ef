#pragma once

#include <optional>

#include <zorvan/Error.h>
#include <zorvan/Value.h>

namespace zorvan {

// Hears the outcome of the tracking-consent check: "att", "os", "idfa" and "shaIDFA", and error
// code 10 when no advertising identifier could be read.
class ZorvanIDFAManagerDelegate {
 public:
  virtual ~ZorvanIDFAManagerDelegate() = default;
  virtual void idfaManagerChangedIDFA(const Value& values, const std::optional<Error>& error) = 0;
};

}  // namespace zorvan
