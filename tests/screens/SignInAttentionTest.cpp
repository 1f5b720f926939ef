#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "presentation/color/ColorFromHex.h"
#include "screens/account/AttentionAuthView.h"
#include "support/screens/ScreenRouterFake.h"
#include "support/ui/FakeBundle.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using platform::Color;
using platform::ColorScheme;
using namespace platform::ui;

Color hex(const char* h) { return colorFromHex(h).light(); }

class SignInAttentionTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    journal_ = std::make_shared<std::vector<std::string>>();
    router_ = std::make_shared<ScreenRouterFake>(journal_);
    bundle_ = std::make_shared<FakeBundle>();
    container_->registerService<ZorvanRouterProtocol>([r = router_](Container&) { return r; });
    container_->registerService<ZorvanBundleProtocol>([b = bundle_](Container&) { return b; });
  }

  std::shared_ptr<platform::HostingController> show(ZorvanInterCodeError error) {
    auto model =
        std::make_shared<AttentionAuthViewModel>(error, [journal = journal_] { journal->push_back("callback"); });
    return present(std::make_shared<AttentionAuthView>(model));
  }

  std::shared_ptr<std::vector<std::string>> journal_;
  std::shared_ptr<ScreenRouterFake> router_;
  std::shared_ptr<FakeBundle> bundle_;
};

// Each refusal the server explains has its own text, in both languages, under the same header
// and button.
TEST_F(SignInAttentionTest, EachRefusalShowsItsOwnExplanationInEitherLanguage) {
  const std::vector<std::pair<ZorvanInterCodeError, const char*>> cases = {
      {ZorvanInterCodeError::errorProgressBusied, "warning_error_progress_busied"},
      {ZorvanInterCodeError::errorNoProgress, "warning_error_no_progress"},
      {ZorvanInterCodeError::errorEmailAlready, "warning_error_email_already"},
      {ZorvanInterCodeError::errorUserBan, "warning_error_user_ban"},
      {ZorvanInterCodeError::errorUserDeleted, "warning_error_user_deleted"},
      {ZorvanInterCodeError::errorSocialIsAlreadyBusied, "error_social_is_already_busied"},
  };
  for (const char* language : {"en", "ru"}) {
    ASSERT_TRUE(bundle_->useStringTable(language));
    for (const auto& [error, key] : cases) {
      SCOPED_TRACE(std::string(language) + " " + std::to_string(error.rawValue()));
      ASSERT_NE(bundle_->string(key), key);
      auto screen = show(error);
      EXPECT_EQ(ui::texts(*screen), (std::vector<std::string>{bundle_->string("warning"), bundle_->string(key),
                                                              bundle_->string("cancel")}));
      auto label = ui::findByKey(*screen, "cancel");
      EXPECT_EQ(label.button()->as<ButtonContent>().styleName, "MainButtonStyle");
      EXPECT_EQ(label.font().size, 14);
      screen->dismiss(false);
      drainMain();
    }
  }
}

TEST_F(SignInAttentionTest, TheButtonClosesTheCardBeforeTheCallbackRuns) {
  auto screen = show(ZorvanInterCodeError::errorUserBan);
  EXPECT_TRUE(ui::tap(ui::findByKey(*screen, "cancel")));
  EXPECT_EQ(*journal_, (std::vector<std::string>{"dismiss", "callback"}));
}

// Colours per scheme, and a long explanation wraps inside a card at most 300 points wide.
TEST_F(SignInAttentionTest, FollowsTheColourSchemeAndWrapsInsideA300PointCard) {
  bundle_->strings["warning_error_user_deleted"] = std::string(600, 'x').replace(100, 1, " ").replace(300, 1, " ");
  window_->setBounds({900, 600});
  for (auto scheme : {ColorScheme::dark, ColorScheme::light}) {
    const bool dark = scheme == ColorScheme::dark;
    SCOPED_TRACE(dark ? "dark" : "light");
    setColorScheme(scheme);
    auto screen = show(ZorvanInterCodeError::errorUserDeleted);
    auto header = ui::findByKey(*screen, "warning");
    EXPECT_EQ(header.foregroundColor(), dark ? (Color{1, 1, 1, 1}) : (Color{0, 0, 0, 1}));
    EXPECT_TRUE(header.font().bold);
    auto explanation = ui::findByKey(*screen, "warning_error_user_deleted");
    EXPECT_EQ(explanation.foregroundColor(), hex(dark ? "706863" : "9A93AC"));
    EXPECT_EQ(explanation.font().size, 12);
    EXPECT_LE(explanation.contentFrame().width, 300);
    EXPECT_GT(explanation.contentFrame().height, 3 * 12);  // several lines
    auto separator = ui::findFirst(
        screen->rootNode(),
        [](const Node& n) { return n.is<ShapeContent>() && n.as<ShapeContent>().shape.name == "CustomLineView"; },
        scheme);
    ASSERT_TRUE(separator);
    EXPECT_EQ(separator.foregroundColor(), hex(dark ? "222123" : "E4E1EA"));
    auto card = ui::findFirst(
        screen->rootNode(), [](const Node&) { return true; }, scheme);
    EXPECT_EQ(card.frameOf<FlexibleFrame>().width, 300);
    screen->dismiss(false);
    drainMain();
  }
}

}  // namespace
}  // namespace zorvan::testing
