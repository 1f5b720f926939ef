/*
 * Sells a product through a web payment page. An order is requested for the current account, and
 * the token in its answer goes into the address of the page to open. Failures on the way are
 * passed to the game delegate, if there is one; once the page has been requested, this code only
 * sets the start-pay flag.
 */
#include "commerce/xsolla/ZorvanXsollaBilling.h"

#include <charconv>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanModelXsollaPurchase.h>

#include "core/delegate/GameDelegate.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/application/Application.h"
#include "platform/application/UrlOpener.h"
#include "platform/url/PercentEncoding.h"
#include "platform/url/Url.h"

namespace zorvan {

// Accepts only text that is a decimal number from end to end; the rest gives 0, so 0 can also mean
// unusable input. std::from_chars takes a minus but no plus, so a plus is removed by hand: "+42"
// gives 42 and "-7" gives -7, while "+-7", "12a", an empty text and a number beyond 64 bits give
// 0.
std::int64_t ZorvanXsollaBilling::serverIdNumber(const std::string& serverId) {
  std::string_view text = serverId;
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  if (text.empty() || (plus && text.front() == '-')) return 0;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

void ZorvanXsollaBilling::openPayStation(const std::string& token) {
  // The token is a query value: encoded, so that it cannot add items or change the address.
  const std::string address = serviceAddresses().payStation + "?token=" + platform::percentEncodeQueryComponent(token);
  if (!platform::Url::parse(address)) {
    // The game waits for the purchase's outcome: it hears that no page could be opened.
    purchaseFailed(Error::make(23));
    return;
  }
  platform::urlOpener()->open(address);
  // Reached only when the address parsed; the early return above leaves the flag as it was.
  setStartPay(true);
}

void ZorvanXsollaBilling::purchase(const std::string& serverId, const std::string& productId) {
  auto account = auth_->getAccount();
  if (!account) {
    logger_->verboseError("xsolla userGameId is nil", std::nullopt);
    if (auto game = gameDelegate()) game->zorvanOnPurchaseXsollaResult(std::nullopt, Error::make(12));
    return;
  }
  const std::string packageName = platform::Application::current()->bundleIdentifier().value_or("");
  auto token = storage_->loadTokenFromDefaults();
  // A missing token does not stop the purchase: the order is then sent with an empty access token.
  const std::string accessToken = token && token->accessToken() ? *token->accessToken() : "";
  auto request = api_->internalOrder(productId, packageName, serverIdNumber(serverId), account->userGameId(), accessToken);
  // The weak pointer keeps a pending order from extending this object's life; an answer that comes
  // after its end is dropped.
  request->execute([weakSelf = weak_from_this()](const std::shared_ptr<ZorvanModel>& model,
                                                 const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (error) {
      self->crash_->recordError(*error);
      self->purchaseFailed(error);
      return;
    }
    // A model of another type casts to null and ends like an empty token, in the failure call
    // below.
    auto order = std::dynamic_pointer_cast<ZorvanModelXsollaPurchase>(model);
    // An answer without "payment_token" parses to an empty one: no page can be paid with it.
    if (order && order->paymentToken() && !order->paymentToken()->empty()) {
      self->openPayStation(*order->paymentToken());
      return;
    }
    self->purchaseFailed(std::nullopt);
  });
}

void ZorvanXsollaBilling::purchaseFailed(const std::optional<Error>& error) {
  // An answer with neither an error nor a usable token arrives here as none and gets code 2, so
  // the game is handed an error in either case.
  const Error reported = error.value_or(Error::make(2));
  logger_->verboseError("xsolla ", reported);
  if (auto game = gameDelegate()) game->zorvanOnPurchaseXsollaResult(std::nullopt, reported);
}

}  // namespace zorvan
