/*
 * Acts as a web view without an engine: load() and navigate() change the view's recorded address,
 * and the two notification calls go straight to the navigation delegate. The delegate is locked
 * afresh for each call, so one that has been destroyed counts as none. Script messages take a
 * separate path, through the controller's list of named handlers.
 */
#include "platform/web/WebView.h"

namespace zorvan::platform {

void UserContentController::addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler,
                                                    const std::string& name) {
  for (const auto& entry : handlers_) {
    // The first handler keeps the name; a later one is dropped without notice.
    if (entry.first == name) return;  // a name is registered once
  }
  handlers_.emplace_back(name, std::move(handler));
}

std::vector<std::string> UserContentController::scriptMessageHandlerNames() const {
  std::vector<std::string> names;
  for (const auto& entry : handlers_) names.push_back(entry.first);
  return names;
}

bool UserContentController::postMessage(const std::string& name, const Value& body) {
  for (const auto& entry : handlers_) {
    if (entry.first != name) continue;
    // A name registered with a null handler still answers true, but nothing receives the message.
    if (entry.second) entry.second->didReceiveScriptMessage(*this, ScriptMessage{name, body});
    return true;
  }
  return false;
}

void WebView::load(UrlRequest request) {
  url_ = request.url;
  loads_.push_back(std::move(request));
}

NavigationActionPolicy WebView::navigate(const NavigationAction& action) {
  // A decision that has not come by the time the delegate returns counts as a refusal.
  auto decision = std::make_shared<std::optional<NavigationActionPolicy>>();
  if (auto delegate = navigationDelegate()) {
    // The answer lives in shared memory, so a handler called after navigate() has returned writes
    // harmlessly and changes nothing.
    delegate->decidePolicyForNavigationAction(*this, action,
                                              [decision](NavigationActionPolicy policy) { *decision = policy; });
  } else {
    *decision = NavigationActionPolicy::allow;
  }
  const auto policy = decision->value_or(NavigationActionPolicy::cancel);
  if (policy == NavigationActionPolicy::allow && action.request) url_ = action.request->url;
  return policy;
}

void WebView::startProvisionalNavigation() {
  if (auto delegate = navigationDelegate()) delegate->didStartProvisionalNavigation(*this);
}

void WebView::finishNavigation() {
  if (auto delegate = navigationDelegate()) delegate->didFinishNavigation(*this);
}

}  // namespace zorvan::platform
