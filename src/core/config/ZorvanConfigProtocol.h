#pragma once

namespace zorvan {

// The development-mode switch (configuration key ZorvanDevMode, default false).
class ZorvanConfigProtocol {
 public:
  virtual ~ZorvanConfigProtocol() = default;
  virtual bool isDevMode() = 0;
};

}  // namespace zorvan
