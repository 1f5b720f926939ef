#include "core/container/Container.h"

#include <utility>

namespace zorvan {

std::shared_ptr<void> Container::resolveErased(std::type_index type) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(type);
  if (it == entries_.end()) return nullptr;
  if (it->second.scope == Scope::application && it->second.instance) return it->second.instance;
  if (it->second.scope == Scope::graph) {
    if (auto found = graph_.find(type); found != graph_.end()) return found->second;
  }

  auto factory = it->second.factory;  // the map may grow while the factory runs
  struct Depth {
    Container& c;
    explicit Depth(Container& container) : c(container) { ++c.depth_; }
    ~Depth() {
      if (--c.depth_ == 0) c.graph_.clear();
    }
  } depth(*this);
  std::shared_ptr<void> instance = factory(*this);

  auto& entry = entries_[type];
  if (entry.scope == Scope::application) {
    entry.instance = instance;
  } else {
    graph_[type] = instance;
  }
  return instance;
}

namespace {
std::mutex& sharedMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::shared_ptr<Container>& sharedContainer() {
  static auto* c = new std::shared_ptr<Container>(std::make_shared<Container>());
  return *c;
}
}  // namespace

std::shared_ptr<Container> Container::shared() {
  std::lock_guard lock(sharedMutex());
  return sharedContainer();
}

void Container::setShared(std::shared_ptr<Container> container) {
  std::shared_ptr<Container> previous;
  {
    std::lock_guard lock(sharedMutex());
    previous = std::exchange(sharedContainer(), container ? std::move(container) : std::make_shared<Container>());
  }
  // Released outside the lock: a service whose destructor waits for a thread of its own that is
  // still resolving from the shared container would otherwise wait for ever.
}

}  // namespace zorvan
