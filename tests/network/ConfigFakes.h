/*
 * Test config whose isDevMode() returns a public flag, false until a test sets it.
 */
#pragma once

#include "core/config/ZorvanConfigProtocol.h"
#include "support/FakeJsonConfig.h"

namespace zorvan::testing {

class FakeConfig final : public ZorvanConfigProtocol {
 public:
  bool isDevMode() override { return devMode; }
  bool devMode = false;
};

}  // namespace zorvan::testing
