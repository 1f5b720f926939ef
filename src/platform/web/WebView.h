#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Value.h>

#include "platform/graphics/ViewColor.h"

namespace zorvan::platform {

class WebView;
class UserContentController;

enum class UrlRequestCachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData, returnCacheDataElseLoad };

struct UrlRequest {
  std::string url;  // absolute address
  UrlRequestCachePolicy cachePolicy = UrlRequestCachePolicy::useProtocolCachePolicy;
  double timeoutInterval = 60;
};

enum class NavigationType { linkActivated, formSubmitted, backForward, reload, formResubmitted, other };
enum class NavigationActionPolicy { cancel, allow };

struct NavigationAction {
  NavigationType navigationType = NavigationType::other;
  std::optional<UrlRequest> request;  // a request may carry no address
};

enum class UserScriptInjectionTime { atDocumentStart, atDocumentEnd };

struct UserScript {
  std::string source;
  UserScriptInjectionTime injectionTime = UserScriptInjectionTime::atDocumentEnd;
  bool forMainFrameOnly = true;
};

struct ScriptMessage {
  std::string name;
  Value body;
};

class ScriptMessageHandler {
 public:
  virtual ~ScriptMessageHandler() = default;
  virtual void didReceiveScriptMessage(UserContentController& controller, const ScriptMessage& message) = 0;
};

// The scripts injected into pages and the message names pages may post, with their handlers.
class UserContentController {
 public:
  void addUserScript(UserScript script) { scripts_.push_back(std::move(script)); }
  const std::vector<UserScript>& userScripts() const { return scripts_; }

  // The controller keeps the handler for as long as it lives.
  void addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler, const std::string& name);
  // In the order they were added.
  std::vector<std::string> scriptMessageHandlerNames() const;
  // A page posts a message; answers false when no handler has that name (the page cannot post it).
  bool postMessage(const std::string& name, const Value& body = nullptr);

 private:
  std::vector<std::pair<std::string, std::shared_ptr<ScriptMessageHandler>>> handlers_;
  std::vector<UserScript> scripts_;
};

struct WebPreferences {};

struct WebViewConfiguration {
  std::shared_ptr<WebPreferences> preferences = std::make_shared<WebPreferences>();
  std::shared_ptr<UserContentController> userContentController = std::make_shared<UserContentController>();
};

class NavigationDelegate {
 public:
  virtual ~NavigationDelegate() = default;
  virtual void didStartProvisionalNavigation(WebView&) {}
  virtual void didFinishNavigation(WebView&) {}
  // Answer through the handler; without an answer the navigation waits.
  virtual void decidePolicyForNavigationAction(WebView&, const NavigationAction&,
                                               std::function<void(NavigationActionPolicy)> decisionHandler) {
    decisionHandler(NavigationActionPolicy::allow);
  }
};

// Panels and new windows a page asks for; answering nothing refuses them.
class WebUiDelegate {
 public:
  virtual ~WebUiDelegate() = default;
};

// A web page view. There is no engine behind it: tests act as the page and the player (navigate,
// start and finish loads, post messages) and read what the view was asked to do. Its delegates are
// weak references. Main thread only.
class WebView {
 public:
  explicit WebView(WebViewConfiguration configuration) : configuration_(std::move(configuration)) {}

  const WebViewConfiguration& configuration() const { return configuration_; }
  void setNavigationDelegate(std::weak_ptr<NavigationDelegate> delegate) { navigationDelegate_ = std::move(delegate); }
  void setUiDelegate(std::weak_ptr<WebUiDelegate> delegate) { uiDelegate_ = std::move(delegate); }
  std::shared_ptr<NavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
  std::shared_ptr<WebUiDelegate> uiDelegate() const { return uiDelegate_.lock(); }

  std::optional<ViewColor> backgroundColor;
  bool opaque = true;

  void load(UrlRequest request);
  const std::vector<UrlRequest>& loadedRequests() const { return loads_; }
  // The address of the page shown (or being loaded).
  const std::optional<std::string>& url() const { return url_; }

  // The page or the player starts a navigation; answers the delegate's decision (allow when there
  // is no delegate). An allowed navigation with an address becomes the page's address.
  NavigationActionPolicy navigate(const NavigationAction& action);
  void startProvisionalNavigation();
  void finishNavigation();

 private:
  WebViewConfiguration configuration_;
  std::weak_ptr<NavigationDelegate> navigationDelegate_;
  std::weak_ptr<WebUiDelegate> uiDelegate_;
  std::vector<UrlRequest> loads_;
  std::optional<std::string> url_;
};

}  // namespace zorvan::platform
