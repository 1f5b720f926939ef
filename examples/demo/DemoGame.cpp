/*
 * Turns the library's callbacks into printed lines and counts them, so that scenes can wait for an
 * answer. The overrides build a short detail text and pass it to hear, which raises the callback's
 * count and then prints. A scene takes the count with heard, starts an action and calls waitFor,
 * which runs the main loop until the count has grown. Callbacks are known by plain strings, so the
 * name an override gives to hear must match the one a scene asks for.
 */
#include "DemoGame.h"

#include <iostream>

#include <zorvan/ZorvanMessage.h>
#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>

#include "platform/runtime/RunLoop.h"

namespace demo {

using namespace zorvan;

namespace {
std::mutex printing;
}

void say(const std::string& line) {
  // Held for the whole line including the flush, so lines from different threads don't mix.
  std::lock_guard lock(printing);
  std::cout << line << std::endl;
}

std::string describe(const std::optional<Error>& error) {
  return error ? "error " + std::to_string(error->code()) : "no error";
}

void pump(std::chrono::milliseconds span) { platform::RunLoop::main().runFor(span); }

// `done` is tested again and again while the loop runs, so it has to bear repeated calls.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  return platform::RunLoop::main().runUntil(done, limit);
}

int DemoGame::heard(const std::string& callback) const {
  std::lock_guard lock(mutex_);
  // Looks the name up without operator[], which would insert an entry and isn't available on a
  // const map. A callback that was never heard counts as 0.
  auto found = heard_.find(callback);
  return found == heard_.end() ? 0 : found->second;
}

// `before` has to be read before the action that triggers the callback. With 2 heard earlier, this
// waits for the third, and an answer that came before the wait began still counts. heard locks
// anew at each test, so the mutex is free for hear while the frames run.
bool DemoGame::waitFor(const std::string& callback, int before, std::chrono::milliseconds limit) {
  return pumpUntil([&] { return heard(callback) > before; }, limit);
}

void DemoGame::hear(const std::string& callback, const std::string& detail) {
  {
    // The lock ends before say takes the printing mutex, so the two are never held together here.
    std::lock_guard lock(mutex_);
    ++heard_[callback];
  }
  say("  game heard  " + callback + (detail.empty() ? "" : ": " + detail));
}

void DemoGame::zorvanOnInitializeResult(const std::optional<Error>& error) {
  hear("zorvanOnInitializeResult", describe(error));
}

void DemoGame::zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& products,
                                             const std::optional<Error>& error) {
  std::string list;
  // value_or returns a vector of its own, which the loop keeps alive; a missing list becomes an
  // empty one.
  for (const auto& product : products.value_or(std::vector<std::shared_ptr<ZorvanProduct>>{})) {
    // The first price opens the bracket and later ones follow a comma: two products give "2
    // products (0.99, 4.99), no error".
    list += (list.empty() ? " (" : ", ") + product->getPrice().value_or("no price");
  }
  if (!list.empty()) list += ")";
  // A missing list reads "no products", an empty one "0 products", so the two cases stay apart in
  // the output.
  hear("zorvanOnGetProductsWithResult",
       (products ? std::to_string(products->size()) + " products" + list + ", " : std::string("no products, ")) +
           describe(error));
}

void DemoGame::zorvanOnRewardedInvite(const std::string& referrer) {
  // Every link that opens the game arrives here, a sign-in provider's redirect too: its query may
  // carry a code or a token, which the game keeps out of its output.
  const auto query = referrer.find_first_of("?#");
  // Cuts at the first '?' or '#', whichever comes earlier, so a fragment is withheld too:
  // "open?code=1" prints as "open (query withheld)".
  hear("zorvanOnRewardedInvite", query == std::string::npos ? referrer : referrer.substr(0, query) + " (query withheld)");
}

void DemoGame::zorvanOnPurchaseXsollaResult(const std::optional<std::string>& status, const std::optional<Error>& error) {
  hear("zorvanOnPurchaseXsollaResult", "status " + status.value_or("(none)") + ", " + describe(error));
}

void DemoGame::zorvanOnAuthorizeWithResult(const std::optional<ZorvanToken>& token, const std::optional<Error>& error) {
  // The token itself is a secret: the game prints only that it has one.
  hear("zorvanOnAuthorizeWithResult", std::string(token ? "a session token, " : "no token, ") + describe(error));
}

void DemoGame::zorvanOnLogout() { hear("zorvanOnLogout", ""); }

void DemoGame::zorvanOnGetAccountWithResult(const std::optional<ZorvanAccountData>& account,
                                            const std::optional<Error>& error) {
  std::string detail;
  // Without an account only the error part is printed; with one it reads, for example, "user 42
  // (guest), no error".
  if (account) {
    detail = "user " + std::to_string(account->userGameId()) + (account->isGuest() ? " (guest)" : "") + ", ";
  }
  hear("zorvanOnGetAccountWithResult", detail + describe(error));
}

void DemoGame::zorvanOnInviteWithResult(const std::optional<std::string>& result, const std::optional<Error>& error) {
  hear("zorvanOnInviteWithResult", result.value_or("(none)") + ", " + describe(error));
}

void DemoGame::zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>& purchase,
                                                 const std::optional<Error>& error) {
  std::string detail;
  // The purchase may be null and its transaction id unset, so both are tested before the id is
  // read.
  if (purchase && purchase->transactionId()) detail = "transaction " + std::to_string(*purchase->transactionId()) + ", ";
  hear("zorvanOnPurchaseProductWithResult", detail + describe(error));
}

void DemoGame::zorvanOnPushMessageReceived(const std::shared_ptr<ZorvanMessage>& message) {
  // Tells a message without text, "(no text)", from no message at all, "(none)".
  hear("zorvanOnPushMessageReceived", message ? message->message().value_or("(no text)") : "(none)");
}

void DemoGame::zorvanShouldPresentWithViewController(const std::shared_ptr<platform::ViewController>&) {
  hear("zorvanShouldPresentWithViewController", "");
}

void DemoGame::zorvanOnRewardedInviteLinkRecipient(std::int64_t recipient, const std::string& event) {
  hear("zorvanOnRewardedInviteLinkRecipient", std::to_string(recipient) + " " + event);
}

void DemoGame::zorvanOnDeleteAccountResult(const std::optional<Error>& error) {
  hear("zorvanOnDeleteAccountResult", describe(error));
}

void DemoGame::zorvanOnDeleteProgressesResult(const std::optional<Error>& error) {
  hear("zorvanOnDeleteProgressesResult", describe(error));
}

// The data is left unprinted; what matters is the count, which analyticsAfterTheLicence compares
// with 1.
void DemoGame::zorvanOnGetAnalyticsWithConversionData(const Value&) {
  hear("zorvanOnGetAnalyticsWithConversionData", "");
}

void DemoGame::zorvanOnShowWebStoreResult(const Error& error) {
  hear("zorvanOnShowWebStoreResult", "error " + std::to_string(error.code()));
}

}  // namespace demo
