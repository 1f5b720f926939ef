/*
 * Declares the development-mode switch, which rests on a shared configuration lookup.
 */
#pragma once

#include <memory>

#include "core/config/ZorvanConfigProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"

namespace zorvan {

class ZorvanConfig final : public ZorvanConfigProtocol {
 public:
  // A null lookup is accepted; isDevMode() then answers false.
  explicit ZorvanConfig(std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig);
  // Configuration key ZorvanDevMode, default false.
  bool isDevMode() override;

 private:
  const std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig_;
};

}  // namespace zorvan
