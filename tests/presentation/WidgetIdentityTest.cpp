/*
 * Checks that a text input and a web page stay the same objects when a conditional row appears and
 * disappears above them. A form stacks the hint, the input and the page; the test flips the form's
 * observable flag, drains the main queue so that the change is rendered, and compares the widgets
 * found afterwards with those found before. Both ways of embedding the input go through the same
 * steps.
 */
#include <gtest/gtest.h>

#include "platform/observation/State.h"
#include "presentation/widgets/TextView.h"
#include "presentation/widgets/WebView.h"
#include "support/FakeJsonConfig.h"
#include "support/ui/UiFixture.h"

namespace zorvan::testing {
namespace {

using namespace platform::ui;

class SilentInputModel final : public TextViewProtocol {
 public:
  platform::ViewColor textColor() override { return platform::ViewColor::rgb(0, 0, 0); }
  platform::ViewColor textBackgroundColor() override { return platform::ViewColor::rgb(1, 1, 1); }
  platform::ViewColor textBorderColor() override { return platform::ViewColor::rgb(0, 0, 0); }
  void setLabelHidden(bool) override {}
  void textDidChange(const std::string&) override {}
};

class PageModel final : public WebViewProtocol {
 public:
  std::string signUpUrl() override { return "https://sign.example.test/session/signup?client_id=abc"; }
  std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig() override { return config; }
  std::shared_ptr<ZorvanTimer> timer() override { return pageTimer; }
  void didFinishNavigation() override {}
  void checkNavigation(const platform::NavigationAction&) override {}

  // Held as members, so that repeated calls of jsonConfig and timer answer the same objects for
  // the model's whole life.
  std::shared_ptr<FakeJsonConfig> config = std::make_shared<FakeJsonConfig>();
  std::shared_ptr<ZorvanTimer> pageTimer = std::make_shared<ZorvanTimer>();
};

// A form whose hint, shown on demand, comes before a text input and a web page; the input is a
// sub-view in one form and the widget inline in the other.
class Form final : public View {
 public:
  explicit Form(bool inputAsSubview) : inputAsSubview_(inputAsSubview) {}
  Node body(const Environment& env) const override {
    std::vector<Node> rows;
    addIf(rows, hint(), [] { return text("hint"); });
    rows.push_back(inputAsSubview_ ? subview<TextView>(input_, false, false) : TextView(input_, false, false).body(env));
    rows.push_back(WebView(page_, std::make_shared<platform::UserContentController>()).body(env));
    return vstack(std::move(rows));
  }

  platform::State<bool> hint{false};

 private:
  bool inputAsSubview_;
  // The models are made once per form, not inside body, so a re-render hands the widgets the same
  // model again.
  std::shared_ptr<SilentInputModel> input_ = std::make_shared<SilentInputModel>();
  std::shared_ptr<PageModel> page_ = std::make_shared<PageModel>();
};

class WidgetIdentityTest : public UiFixture {};

TEST_F(WidgetIdentityTest, AConditionalSiblingBeforeThemKeepsTheTypedTextAndThePage) {
  for (bool asSubview : {false, true}) {
    SCOPED_TRACE(asSubview ? "input as a sub-view" : "input inline");
    auto form = std::make_shared<Form>(asSubview);
    auto host = present(form);
    auto input = ui::findWidget<platform::TextInputView>(*host);
    auto web = ui::findWidget<platform::WebView>(*host);
    ASSERT_TRUE(input && web);
    ASSERT_TRUE(ui::typeText(*host, "typed"));

    form->hint.set(true);
    drainMain();
    ASSERT_TRUE(ui::find(*host, "hint"));
    // Compares the widget itself, not only its content: a rebuilt input filled with the same text
    // would still fail here.
    EXPECT_EQ(ui::findWidget<platform::TextInputView>(*host), input);
    EXPECT_EQ(input->text(), "typed");
    EXPECT_EQ(ui::findWidget<platform::WebView>(*host), web);
    // Keeping the widget is not enough, since a kept web view could still be told to load again.
    // The count must stay at the one request made when the form was first presented.
    EXPECT_EQ(web->loadedRequests().size(), 1u) << "the page must not load again";

    form->hint.set(false);
    drainMain();
    EXPECT_EQ(ui::findWidget<platform::TextInputView>(*host), input);
    EXPECT_EQ(web->loadedRequests().size(), 1u);
    // Both passes share one fixture, so the form is taken down before the next one is presented.
    host->dismiss(false);
    drainMain();
  }
}

}  // namespace
}  // namespace zorvan::testing
