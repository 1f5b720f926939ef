#pragma once

namespace zorvan {

// The Firebase authentication service; the database adapter resolves it before each write.
class ZorvanAuthFirebase {
 public:
  virtual ~ZorvanAuthFirebase() = default;
};

}  // namespace zorvan
