#pragma once

namespace zorvan {

// The profile screen asks to read the licence agreement.
class ZorvanProfileDelegate {
 public:
  virtual ~ZorvanProfileDelegate() = default;
  virtual void zorvanRead() = 0;
};

}  // namespace zorvan
