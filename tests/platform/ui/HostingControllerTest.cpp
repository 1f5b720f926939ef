/*
 * These tests drive a hosted view through presentation, model changes, subject values and window
 * changes, and check when its tree is rebuilt and what a rebuild keeps. CounterView reads a shared
 * CounterModel and a flag of its own, and it holds a widget whose counters tell a new gadget from
 * an updated one. An assignment or a send only schedules work, so a test has to turn the main
 * loop, with drainMain or runOnce, before it looks for the new text.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/observation/PassthroughSubject.h"
#include "platform/observation/Published.h"
#include "platform/observation/State.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/WidgetRepresentable.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using namespace platform::ui;
using platform::ColorScheme;

class CounterModel : public platform::ObservableObject {
 public:
  platform::Published<int> count{this, 0};
  platform::PassthroughSubject<bool> reveal;
  int appeared = 0;
};

// A platform object that counts how it was made and updated.
struct Gadget {
  int updates = 0;
  // Starts at -1, which no test passes in, so a gadget that was never updated can't be mistaken
  // for one updated with 0.
  int lastValue = -1;
};

class GadgetWidget final : public Representable<Gadget> {
 public:
  explicit GadgetWidget(int value, int* made) : value_(value), made_(made) {}

 protected:
  // The count goes through a pointer because body() builds a new GadgetWidget each time; a counter
  // kept in the widget would start again with it.
  std::shared_ptr<Gadget> makeObject(const Context&) const override {
    ++*made_;
    return std::make_shared<Gadget>();
  }
  void updateObject(Gadget& gadget, const Context&) const override {
    ++gadget.updates;
    gadget.lastValue = value_;
  }

 private:
  int value_;
  // Not owned: it points at CounterView::made, so the view has to outlive a widget that may still
  // make its gadget.
  int* made_;
};

class CounterView final : public View {
 public:
  explicit CounterView(std::shared_ptr<CounterModel> model) : model_(std::move(model)) {}

  Node body(const Environment& env) const override {
    std::vector<Node> rows;
    rows.push_back(text("count " + std::to_string(model_->count())));
    addIf(rows, shown_(), [] { return text("revealed"); });
    // The widget description is new in each body, but its id lets the host match it to the gadget
    // it already has, even after the optional row above appears.
    rows.push_back(widget(std::make_shared<GadgetWidget>(model_->count(), &made)).id("gadget"));
    rows.push_back(text(env.isDark() ? "dark" : "light"));
    rows.push_back(text("size " + std::to_string(static_cast<int>(env.containerSize.width))));
    // The handlers capture copies instead of this. Setting the copied State still changes what
    // shown_() reads, which is how a sent value brings up the "revealed" row.
    auto model = model_;
    auto shown = shown_;
    return vstack(std::move(rows))
        .onAppear([model] { ++model->appeared; })
        .onReceive<bool>(model_->reveal, [shown](const bool& value) { shown.set(value); });
  }

  // Mutable because body() is const and yet hands out a non-const pointer to it.
  mutable int made = 0;

 private:
  std::shared_ptr<CounterModel> model_;
  platform::State<bool> shown_{false};
};

class HostingControllerTest : public UiFixture {};

TEST_F(HostingControllerTest, RendersAgainOnTheNextTurnAfterAChange) {
  auto model = std::make_shared<CounterModel>();
  auto host = present(std::make_shared<CounterView>(model));
  // Counts are compared with this baseline, so the test doesn't depend on how many renders
  // presenting takes.
  const auto renders = host->renderCount();
  ASSERT_TRUE(ui::find(*host, "count 0"));

  model->count = 5;
  EXPECT_EQ(host->renderCount(), renders) << "a change must not render synchronously";
  EXPECT_TRUE(host->needsRender());
  // A single turn, not a full drain, shows that the render comes on the very next turn.
  platform::RunLoop::main().runOnce();
  EXPECT_EQ(host->renderCount(), renders + 1);
  EXPECT_TRUE(ui::find(*host, "count 5"));

  // Several changes before the next turn render once.
  model->count = 6;
  model->count = 7;
  drainMain();
  EXPECT_EQ(host->renderCount(), renders + 2);
  EXPECT_TRUE(ui::find(*host, "count 7"));
}

TEST_F(HostingControllerTest, KeepsAWidgetAliveAcrossRendersAndUpdatesItEachTime) {
  auto model = std::make_shared<CounterModel>();
  auto view = std::make_shared<CounterView>(model);
  auto host = present(view);
  auto gadget = ui::findWidget<Gadget>(*host);
  ASSERT_TRUE(gadget);
  EXPECT_EQ(view->made, 1);
  // The later check expects two more updates: one for the count, one for the reveal. They are
  // drained separately, since changes made in one turn would share a render.
  const int updates = gadget->updates;

  model->count = 3;
  drainMain();
  model->reveal.send(true);  // a sibling appears before the widget; its id keeps its place
  drainMain();
  EXPECT_EQ(ui::findWidget<Gadget>(*host), gadget);
  EXPECT_EQ(view->made, 1);
  EXPECT_EQ(gadget->updates, updates + 2);
  EXPECT_EQ(gadget->lastValue, 3);
}

TEST_F(HostingControllerTest, RunsAppearHandlersOncePresentedAndAgainAfterAReturn) {
  auto model = std::make_shared<CounterModel>();
  auto host = platform::HostingController::make(std::make_shared<CounterView>(model));
  // Asks for the tree without presenting the host, so building it can be told apart from
  // appearing.
  host->rootNode();
  drainMain();
  EXPECT_EQ(model->appeared, 0) << "a screen that is not shown has not appeared";

  game_->present(host, true);
  drainMain();
  EXPECT_EQ(model->appeared, 1);
  model->count = 1;
  drainMain();
  EXPECT_EQ(model->appeared, 1) << "a render is not an appearance";

  host->dismiss(false);
  game_->present(host, false);
  drainMain();
  EXPECT_EQ(model->appeared, 2);
}

TEST_F(HostingControllerTest, DeliversSubjectValuesOnTheNextTurnThroughOneSubscription) {
  auto model = std::make_shared<CounterModel>();
  auto host = present(std::make_shared<CounterView>(model));
  EXPECT_EQ(model->reveal.subscriberCount(), 1u);

  model->reveal.send(true);
  EXPECT_FALSE(ui::find(*host, "revealed")) << "values arrive on the main queue's next turn";
  drainMain();
  EXPECT_TRUE(ui::find(*host, "revealed"));
  EXPECT_EQ(model->reveal.subscriberCount(), 1u) << "renders keep the subscription";

  // The count is checked without a drain: an unanimated dismissal has to drop the subscription
  // before it returns.
  host->dismiss(false);
  EXPECT_EQ(model->reveal.subscriberCount(), 0u) << "a dismissed screen stops listening";
}

TEST_F(HostingControllerTest, FollowsTheAppearanceAndTheWindowSize) {
  auto host = present(std::make_shared<CounterView>(std::make_shared<CounterModel>()));
  // This and the next check rely on the fixture starting in the light scheme with a window 390
  // wide; the test sets neither.
  EXPECT_TRUE(ui::find(*host, "light"));
  EXPECT_TRUE(ui::find(*host, "size 390"));

  setColorScheme(ColorScheme::dark);
  window_->setBounds({844, 390});
  drainMain();
  EXPECT_TRUE(ui::find(*host, "dark"));
  EXPECT_TRUE(ui::find(*host, "size 844"));
}

class FaultyView final : public View {
 public:
  Node body(const Environment&) const override {
    if (fail) throw std::runtime_error("broken body");
    return text("fine");
  }
  mutable bool fail = false;
};

TEST_F(HostingControllerTest, KeepsTheLastTreeWhenABodyThrows) {
  auto view = std::make_shared<FaultyView>();
  auto host = present(view);
  // The flag is raised after a first good render, so there is a tree to keep. It is a plain bool
  // that nothing observes, hence the explicit renderNow().
  view->fail = true;
  host->renderNow();
  EXPECT_TRUE(ui::find(*host, "fine"));
  EXPECT_TRUE(log_->contains("broken body"));
}

}  // namespace
}  // namespace zorvan::testing
