/*
 * Holds the router calls that take callbacks or longer arguments. Each one becomes a single line
 * of text passed to note(), and callbacks are moved into lastAction and lastCancelAction instead
 * of being run, so the test decides when the player answers.
 */
#include "support/screens/ScreenRouterFake.h"

#include <zorvan/ZorvanInterCodeError.h>

namespace zorvan::testing {

// A null journal is replaced by a new vector, which lets note() and calls() dereference journal_
// without a check.
ScreenRouterFake::ScreenRouterFake(std::shared_ptr<std::vector<std::string>> journal)
    : journal_(journal ? std::move(journal) : std::make_shared<std::vector<std::string>>()) {}

// The items are dumped together as one array, so a call leaves one entry however many items it
// shares.
void ScreenRouterFake::showSharingView(const std::vector<Value>& items) {
  note("showSharingView " + Value(items).dump());
}

void ScreenRouterFake::showAuthTarvoView(bool isBinding, const std::string& clientId) {
  note(std::string("showAuthTarvoView ") + (isBinding ? "true " : "false ") + clientId);
}

void ScreenRouterFake::showAttentionAuthView(const ZorvanInterCodeError& error, Action callback) {
  lastAction = std::move(callback);
  note("showAttentionAuthView " + std::to_string(error.rawValue()));
}

void ScreenRouterFake::showAlertView(const std::string& header, const std::string& text, Action alertAction) {
  lastAction = std::move(alertAction);
  note("showAlertView " + header + " " + text);
}

void ScreenRouterFake::showTrackingTransparencyView(Action action) {
  lastAction = std::move(action);
  note("showTrackingTransparencyView");
}

void ScreenRouterFake::showLogCollectorView(const std::string& header, const std::string& text, Action alertAction) {
  lastAction = std::move(alertAction);
  note("showLogCollectorView " + header + " " + text);
}

void ScreenRouterFake::showErrorView(const std::string& header, const std::string& text) {
  note("showErrorView " + header + " " + text);
}

// Only this call sets lastCancelAction. The other dialogs replace lastAction alone, so after one
// of them lastCancelAction may still belong to an earlier call.
void ScreenRouterFake::showIDFAView(const std::string& header, const std::string& text, Action doneAction,
                                   Action cancelAction) {
  lastAction = std::move(doneAction);
  lastCancelAction = std::move(cancelAction);
  note("showIDFAView " + header + " " + text);
}

}  // namespace zorvan::testing
