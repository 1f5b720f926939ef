#pragma once

#include <memory>
#include <typeindex>

#include "platform/ui/Environment.h"

namespace zorvan::platform::ui {

// A platform object (text view, web view, indicator, share sheet) as a node of the tree. A hosting
// controller makes the object once, when the node first shows, keeps it while the node stays at
// its place, and runs the update step on every render (the first one right after making it).
class WidgetRepresentable {
 public:
  struct Instance {
    std::shared_ptr<void> object;
    std::shared_ptr<void> coordinator;
  };

  virtual ~WidgetRepresentable() = default;
  // The type of the platform object; a node whose type changes gets a new object.
  virtual std::type_index objectType() const = 0;
  virtual Instance make(const Environment& environment) const = 0;
  virtual void update(const Instance& instance, const Environment& environment) const = 0;
};

// Typed form: subclasses write makeCoordinator (optional), makeObject and updateObject.
template <class Object, class Coordinator = void>
class Representable : public WidgetRepresentable {
 public:
  struct Context {
    std::shared_ptr<Coordinator> coordinator;
    const Environment& environment;
  };

  std::type_index objectType() const final { return typeid(Object); }

  Instance make(const Environment& environment) const final {
    auto coordinator = makeCoordinator();
    Context context{coordinator, environment};
    auto object = makeObject(context);
    return Instance{std::move(object), std::move(coordinator)};
  }

  void update(const Instance& instance, const Environment& environment) const final {
    Context context{std::static_pointer_cast<Coordinator>(instance.coordinator), environment};
    updateObject(*std::static_pointer_cast<Object>(instance.object), context);
  }

 protected:
  virtual std::shared_ptr<Coordinator> makeCoordinator() const { return nullptr; }
  virtual std::shared_ptr<Object> makeObject(const Context& context) const = 0;
  virtual void updateObject(Object& object, const Context& context) const = 0;
};

}  // namespace zorvan::platform::ui
