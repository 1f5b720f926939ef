#pragma once

namespace zorvan {

// The licence-agreement screen's two choices.
class ZorvanEULADelegate {
 public:
  virtual ~ZorvanEULADelegate() = default;
  virtual void zorvanEULAAccept() = 0;
  virtual void zorvanEULARead() = 0;
};

}  // namespace zorvan
