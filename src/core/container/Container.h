#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>

namespace zorvan {

// How long a registered service lives.
enum class Scope {
  application,  // one instance for the life of the container, built on first resolution
  graph,        // a new instance per top-level resolution, shared only within that resolution
};

// A dependency container: a factory per type, resolved by type alone.
class Container {
 public:
  template <class T>
  using Factory = std::function<std::shared_ptr<T>(Container&)>;

  // Registers (or replaces) the factory for T.
  template <class T>
  void registerService(Factory<T> factory, Scope scope = Scope::application) {
    std::lock_guard lock(mutex_);
    Entry entry;
    entry.scope = scope;
    entry.factory = [f = std::move(factory)](Container& c) -> std::shared_ptr<void> { return f(c); };
    entries_[std::type_index(typeid(T))] = std::move(entry);
  }

  // Resolves T; an unregistered type is a programming fault and throws std::logic_error.
  template <class T>
  std::shared_ptr<T> resolve() {
    auto instance = resolveOptional<T>();
    if (!instance) throw std::logic_error(std::string("Zorvan: no service registered for ") + typeid(T).name());
    return instance;
  }

  // Resolves T, or answers nullptr when T is not registered.
  template <class T>
  std::shared_ptr<T> resolveOptional() {
    return std::static_pointer_cast<T>(resolveErased(std::type_index(typeid(T))));
  }

  template <class T>
  bool isRegistered() const {
    std::lock_guard lock(mutex_);
    return entries_.count(std::type_index(typeid(T))) > 0;
  }

  // The process-wide container; tests may install a fresh one.
  static std::shared_ptr<Container> shared();
  static void setShared(std::shared_ptr<Container> container);

 private:
  struct Entry {
    Scope scope = Scope::application;
    std::function<std::shared_ptr<void>(Container&)> factory;
    std::shared_ptr<void> instance;
  };

  std::shared_ptr<void> resolveErased(std::type_index type);

  // Recursive: factories resolve their collaborators while the container is locked.
  mutable std::recursive_mutex mutex_;
  std::map<std::type_index, Entry> entries_;
  std::map<std::type_index, std::shared_ptr<void>> graph_;  // graph-scoped instances of the running resolution
  int depth_ = 0;
};

}  // namespace zorvan
