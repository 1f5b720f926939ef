#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/timer/ZorvanTimer.h"
#include "platform/ui/View.h"
#include "platform/ui/WidgetRepresentable.h"
#include "platform/web/WebView.h"

namespace zorvan {

// What the web view widget uses of its model (the own-account web sign-in's view model).
class WebViewProtocol {
 public:
  virtual ~WebViewProtocol() = default;
  // The page's address as text.
  virtual std::string signUpUrl() = 0;
  // Asked for the page's background colour.
  virtual std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig() = 0;
  // Started whenever a page starts loading.
  virtual std::shared_ptr<ZorvanTimer> timer() = 0;
  virtual void didFinishNavigation() = 0;
  // Every navigation that is not a link tap, after it was allowed.
  virtual void checkNavigation(const platform::NavigationAction& action) = 0;
};

class WebView;

// Receives the web view's navigation, panel and script-message calls for the widget.
class WebViewCoordinator final : public platform::NavigationDelegate,
                                 public platform::WebUiDelegate,
                                 public platform::ScriptMessageHandler,
                                 public std::enable_shared_from_this<WebViewCoordinator> {
 public:
  explicit WebViewCoordinator(std::shared_ptr<const WebView> parent) : parent(std::move(parent)) {}

  void didStartProvisionalNavigation(platform::WebView& webView) override;
  void didFinishNavigation(platform::WebView& webView) override;
  void decidePolicyForNavigationAction(platform::WebView& webView, const platform::NavigationAction& action,
                                       std::function<void(platform::NavigationActionPolicy)> decisionHandler) override;
  // Pages may post under the registered names; nothing is done with what they send.
  void didReceiveScriptMessage(platform::UserContentController&, const platform::ScriptMessage&) override {}

  std::shared_ptr<const WebView> parent;
  // The address the widget last loaded (or found invalid); a refresh loads only a new one.
  std::optional<std::string> loadedAddress;
};

// The own-account sign-in page in a web view: its viewport fixed, its background from
// configuration, the page's message names accepted and ignored, link taps opened outside the
// library, every other navigation reported to the model. The page is loaded when the widget is
// made and again only when its address changes.
class WebView final : public platform::ui::View,
                      public platform::ui::Representable<platform::WebView, WebViewCoordinator> {
 public:
  using Coordinator = WebViewCoordinator;

  WebView(std::shared_ptr<WebViewProtocol> model, std::shared_ptr<platform::UserContentController> userController)
      : model(std::move(model)), userController(std::move(userController)) {}
  platform::ui::Node body(const platform::ui::Environment& environment) const override;

  std::shared_ptr<WebViewProtocol> model;
  std::shared_ptr<platform::UserContentController> userController;

  static const char* const kViewportScript;
  static const char* const kScriptMessageNames[10];
  static constexpr const char* kBackgroundColorKey = "ZorvanWebAttributeColor";
  static constexpr const char* kDefaultBackgroundColor = "ff2f2e4e";
  static constexpr double kRequestTimeout = 60;

 protected:
  std::shared_ptr<WebViewCoordinator> makeCoordinator() const override;
  std::shared_ptr<platform::WebView> makeObject(const Context& context) const override;
  void updateObject(platform::WebView& webView, const Context& context) const override;
};

}  // namespace zorvan
