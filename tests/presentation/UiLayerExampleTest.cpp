#include <gtest/gtest.h>

#include "platform/observation/Published.h"
#include "presentation/buttons/ButtonStyles.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using namespace platform::ui;

// docs/ui-layer.md's example: a model, a view, and a test that presents, reads, taps and dismisses it.
class CounterModel : public platform::ObservableObject {
 public:
  platform::Published<int> taps{this, 0};
};

class CounterView final : public View {
 public:
  explicit CounterView(std::shared_ptr<CounterModel> model) : model(std::move(model)) {}
  Node body(const Environment&) const override {
    auto m = model;
    return vstack({text("Taps: " + std::to_string(model->taps())),
                   button("Tap", [m] { m->taps = m->taps() + 1; }).buttonStyle(std::make_shared<MainButtonStyle>())});
  }
  std::shared_ptr<CounterModel> model;
};

class UiLayerExampleTest : public UiFixture {};

TEST_F(UiLayerExampleTest, AScreenIsPresentedFoundTappedAndDismissed) {
  auto screen = present(std::make_shared<CounterView>(std::make_shared<CounterModel>()));
  EXPECT_TRUE(ui::tap(*screen, "Tap"));
  drainMain();  // the change renders on the main queue's next turn
  EXPECT_TRUE(ui::find(*screen, "Taps: 1"));
  EXPECT_EQ(ui::find(*screen, "Tap").foregroundColor(), (platform::Color{1, 1, 1, 1}));
  screen->dismiss(true);
  drainMain();  // an animated dismissal ends on a later turn
  EXPECT_EQ(topController(), game_);
}

}  // namespace
}  // namespace zorvan::testing
