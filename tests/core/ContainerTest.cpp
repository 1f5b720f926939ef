/*
 * Checks the dependency container: how long instances live in each scope, what an unregistered
 * type gives, and how it behaves under threads. Factories receive the container and resolve their
 * own collaborators through it, which is what makes one resolution a graph. Some tests swap the
 * process-wide shared container, which Lazy reads on first use, and put the fixture's own back at
 * the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/container/Lazy.h"
#include "support/RuntimeFixture.h"

namespace zorvan {
namespace {

struct Service {
  virtual ~Service() = default;
};
struct Leaf {};
struct Manager {
  std::shared_ptr<Leaf> leaf;
};
// Asks for the same type twice, to show whether one resolution builds one Manager or two.
struct Holder {
  std::shared_ptr<Manager> a;
  std::shared_ptr<Manager> b;
};

class ContainerTest : public testing::RuntimeFixture {};

TEST_F(ContainerTest, ApplicationScopeBuildsOnceOnFirstResolution) {
  int built = 0;
  container_->registerService<Service>([&](Container&) {
    ++built;
    return std::make_shared<Service>();
  });
  EXPECT_EQ(built, 0);
  auto first = container_->resolve<Service>();
  auto second = container_->resolve<Service>();
  EXPECT_EQ(first, second);
  EXPECT_EQ(built, 1);
}

TEST_F(ContainerTest, GraphScopeGivesEachHolderItsOwnInstanceSharingApplicationCollaborators) {
  container_->registerService<Leaf>([](Container&) { return std::make_shared<Leaf>(); });
  container_->registerService<Manager>(
      [](Container& c) { return std::make_shared<Manager>(Manager{c.resolve<Leaf>()}); }, Scope::graph);
  // Both resolve calls run inside the resolution of Holder, so they belong to one graph and get
  // the same Manager.
  container_->registerService<Holder>([](Container& c) {
    return std::make_shared<Holder>(Holder{c.resolve<Manager>(), c.resolve<Manager>()});
  });

  auto one = container_->resolve<Manager>();
  auto two = container_->resolve<Manager>();
  EXPECT_NE(one, two);
  EXPECT_EQ(one->leaf, two->leaf);
  // Within one resolution the graph-scoped instance is shared.
  auto holder = container_->resolve<Holder>();
  EXPECT_EQ(holder->a, holder->b);
  EXPECT_NE(holder->a, one);
}

TEST_F(ContainerTest, OptionalResolveAnswersNothingAndPlainResolveRefusesUnregisteredTypes) {
  EXPECT_EQ(container_->resolveOptional<Service>(), nullptr);
  EXPECT_THROW(container_->resolve<Service>(), std::logic_error);
}

TEST_F(ContainerTest, LazyCollaboratorResolvesFromTheSharedContainerOnFirstUseAndKeepsIt) {
  container_->registerService<Leaf>([](Container&) { return std::make_shared<Leaf>(); });
  Lazy<Leaf> lazy;
  EXPECT_FALSE(lazy.isResolved());
  auto first = lazy.get();
  EXPECT_EQ(first, container_->resolve<Leaf>());
  // The new container has no Leaf registered, so a second lookup would fail; get() has to answer
  // from what it kept.
  Container::setShared(std::make_shared<Container>());  // later containers do not change a kept collaborator
  EXPECT_EQ(lazy.get(), first);
  Container::setShared(container_);
}

TEST_F(ContainerTest, ConcurrentFirstResolutionsBuildOneInstance) {
  std::atomic<int> built{0};
  container_->registerService<Service>([&](Container&) {
    ++built;
    // Holds the first build open long enough for the other threads to arrive while it is still
    // running.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::make_shared<Service>();
  });
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes its own element and the vector never
  // reallocates under them.
  std::vector<std::shared_ptr<Service>> seen(8);
  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = container_->resolve<Service>(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(built.load(), 1);
  for (auto& s : seen) EXPECT_EQ(s, seen[0]);
}

// A service with a thread of its own whose last step reads the shared container; its destructor
// waits for that thread.
struct Worker {
  // Declared before the thread, because members are initialised in order and the thread reads this
  // flag at once.
  std::atomic<bool> stopping{false};
  std::thread thread{[this] {
    while (!stopping) std::this_thread::yield();
    (void)Container::shared();
  }};
  ~Worker() {
    stopping = true;
    thread.join();
  }
};

// If the old container were destroyed under the lock, the worker's last step would wait for that
// lock while the destructor waited for the worker, and neither could go on.
TEST_F(ContainerTest, ReplacingTheSharedContainerReleasesTheOldOneOutsideItsLock) {
  auto old = std::make_shared<Container>();
  old->registerService<Worker>([](Container&) { return std::make_shared<Worker>(); });
  Container::setShared(old);
  old->resolve<Worker>();
  // Leaves the shared slot as the last holder, so the replacement below is what destroys the
  // container.
  old.reset();
  // The old container, and with it the worker, goes here; under the lock this never returned.
  Container::setShared(container_);
  EXPECT_EQ(Container::shared(), container_);
}

}  // namespace
}  // namespace zorvan
