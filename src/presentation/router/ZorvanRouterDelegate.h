#pragma once

#include <memory>

namespace zorvan {

namespace platform {
class ViewController;
}

// Takes over the presentation of the library's screens: a router with a delegate hands each
// prepared controller to it instead of presenting it.
class ZorvanRouterDelegate {
 public:
  virtual ~ZorvanRouterDelegate() = default;
  virtual void shouldPresent(const std::shared_ptr<platform::ViewController>& viewController) = 0;
};

}  // namespace zorvan
