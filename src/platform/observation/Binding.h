#pragma once

#include <functional>
#include <memory>

namespace zorvan::platform {

// Read and write access to a value that somebody else owns (a view's state, a published property).
template <class T>
class Binding {
 public:
  Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}

  // A binding that always reads the same value and ignores writes.
  static Binding constant(T value) {
    auto box = std::make_shared<T>(std::move(value));
    return Binding([box] { return *box; }, [](T) {});
  }

  T get() const { return get_(); }
  T operator()() const { return get_(); }
  void set(T value) const { set_(std::move(value)); }

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
};

}  // namespace zorvan::platform
