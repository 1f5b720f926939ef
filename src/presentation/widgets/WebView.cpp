/*
 * Builds the web view, loads the model's address into it and passes navigation events back to the
 * model. makeCoordinator registers the message handlers, makeObject creates the view with the
 * coordinator as both delegates, and updateObject starts the load. The coordinator holds a copy of
 * the widget that shares its model and content controller, and it remembers the last address so
 * that refreshes do not reload the page.
 */
#include "presentation/widgets/WebView.h"

#include "core/logging/ZorvanLogger.h"
#include "platform/application/UrlOpener.h"
#include "platform/log/LogSink.h"
#include "platform/url/Url.h"
#include "presentation/color/ColorFromHex.h"

namespace zorvan {

// Adds a viewport tag to the page's head, tying the width to the device and holding the scale at 1
// without user zoom. It looks up the head element, so it is injected at document end, when that
// element exists.
const char* const WebView::kViewportScript =
    "var meta = document.createElement('meta');meta.name = 'viewport';meta.content = 'width=device-width, "
    "initial-scale=1.0, maximum-scale=1.0, user-scalable=no';var head = "
    "document.getElementsByTagName('head')[0];head.appendChild(meta);";

// The size 10 is repeated in the header's declaration, so adding a name means changing both; an
// unfilled entry would be a null name in the registration loop.
const char* const WebView::kScriptMessageNames[10] = {
    "sendLogs", "getGuestAuth",          "getSocialAuth",          "getLogout",      "updateUser", "bindProvider",
    "openLink", "getLatestAccountsAuth", "getDeleteLatestAccount", "restoreProducts"};

namespace {

// Registered in the content controller in the coordinator's place: the controller keeps its
// handlers for as long as it lives, and the coordinator (which holds the controller through its
// parent) must not be kept by it in a cycle.
class WeakMessageHandler final : public platform::ScriptMessageHandler {
 public:
  explicit WeakMessageHandler(std::weak_ptr<WebViewCoordinator> target) : target_(std::move(target)) {}
  void didReceiveScriptMessage(platform::UserContentController& controller,
                               const platform::ScriptMessage& message) override {
    // The lock fails once the coordinator is gone, and a message arriving after that is dropped.
    if (auto coordinator = target_.lock()) coordinator->didReceiveScriptMessage(controller, message);
  }

 private:
  std::weak_ptr<WebViewCoordinator> target_;
};

}  // namespace

platform::ui::Node WebView::body(const platform::ui::Environment&) const {
  return platform::ui::widget(std::make_shared<WebView>(*this));
}

std::shared_ptr<WebViewCoordinator> WebView::makeCoordinator() const {
  auto coordinator = std::make_shared<WebViewCoordinator>(std::make_shared<WebView>(*this));
  if (userController) {
    // One handler serves all the names. It holds the coordinator weakly, so the returned pointer
    // is what keeps the coordinator alive.
    auto handler = std::make_shared<WeakMessageHandler>(coordinator);
    for (const char* name : kScriptMessageNames) userController->addScriptMessageHandler(handler, name);
  }
  return coordinator;
}

std::shared_ptr<platform::WebView> WebView::makeObject(const Context& context) const {
  platform::WebViewConfiguration configuration;
  configuration.preferences = std::make_shared<platform::WebPreferences>();
  // The view has to use the controller on which makeCoordinator registered the names, or posts
  // from the page would not reach the handler. Without one, the configuration's own controller
  // stays and carries just the viewport script.
  if (userController) configuration.userContentController = userController;
  configuration.userContentController->addUserScript(
      platform::UserScript{kViewportScript, platform::UserScriptInjectionTime::atDocumentEnd, true});

  auto webView = std::make_shared<platform::WebView>(configuration);
  webView->setNavigationDelegate(context.coordinator);
  webView->setUiDelegate(context.coordinator);

  std::optional<std::string> colour;
  if (model) {
    if (auto config = model->jsonConfig()) colour = config->getString(kBackgroundColorKey);
  }
  // The default colour applies when the model, its configuration or the colour key is missing.
  webView->backgroundColor = colorFromHex(colour.value_or(kDefaultBackgroundColor));
  webView->opaque = false;
  return webView;
}

void WebView::updateObject(platform::WebView& webView, const Context& context) const {
  if (!model || !context.coordinator) return;
  const std::string address = model->signUpUrl();
  auto& coordinator = *context.coordinator;
  if (coordinator.loadedAddress == address) return;  // a refresh keeps the page and what the player typed
  // Stored before the address is checked, so an invalid one is logged once and not again at each
  // refresh. For example, addresses A, A, B over three updates give two loads, if both are valid.
  coordinator.loadedAddress = address;
  if (!platform::Url::parse(address)) {
    platform::logSink()->write(platform::LogLevel::error,
                               ZorvanLogger::errorLine("url tarvo auth uncorrected", std::nullopt));
    return;
  }
  webView.load(platform::UrlRequest{address, platform::UrlRequestCachePolicy::useProtocolCachePolicy, kRequestTimeout});
}

void WebViewCoordinator::didStartProvisionalNavigation(platform::WebView&) {
  if (!parent || !parent->model) return;
  // The model may have no timer; the page then loads without one being started.
  if (auto timer = parent->model->timer()) timer->start();
}

void WebViewCoordinator::didFinishNavigation(platform::WebView&) {
  if (parent && parent->model) parent->model->didFinishNavigation();
}

void WebViewCoordinator::decidePolicyForNavigationAction(
    platform::WebView&, const platform::NavigationAction& action,
    std::function<void(platform::NavigationActionPolicy)> decisionHandler) {
  if (action.navigationType != platform::NavigationType::linkActivated) {
    decisionHandler(platform::NavigationActionPolicy::allow);
    if (parent && parent->model) parent->model->checkNavigation(action);
    return;
  }
  // A tapped link leaves the library: the system opens it, the page stays.
  if (action.request && platform::Url::parse(action.request->url)) platform::urlOpener()->open(action.request->url);
  // Cancelled even if the request is missing or its address does not parse; such a tap then does
  // nothing. Each path through this method calls the decision handler exactly once.
  decisionHandler(platform::NavigationActionPolicy::cancel);
}

}  // namespace zorvan
