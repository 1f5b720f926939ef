#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Error.h>
#include <zorvan/Value.h>
#include <zorvan/ZorvanAccountData.h>
#include <zorvan/ZorvanToken.h>

namespace zorvan {

class ZorvanPurchase;
class ZorvanProduct;
class ZorvanMessage;

namespace platform {
class ViewController;
}

// The game's callback interface, handed to the library at initialisation. Every callback is
// required. The thread each one arrives on is given with it; the library holds no lock while
// calling any of them.
class ZorvanDelegate {
 public:
  virtual ~ZorvanDelegate() = default;

  // Every sign-in result, failures included; the thread on which the sign-in completes
  // (the main queue for server answers).
  virtual void zorvanOnAuthorizeWithResult(const std::optional<ZorvanToken>& result,
                                           const std::optional<Error>& error) = 0;
  // The player was signed out; main queue.
  virtual void zorvanOnLogout() = 0;
  // Part of the interface; the library does not send it.
  virtual void zorvanOnInviteWithResult(const std::optional<std::string>& result,
                                        const std::optional<Error>& error) = 0;
  // The end of a store purchase; the store's or the server's thread, the purchase task's for a refusal.
  virtual void zorvanOnPurchaseProductWithResult(const std::shared_ptr<ZorvanPurchase>& result,
                                                 const std::optional<Error>& error) = 0;
  // A push message the game forwarded; main queue.
  virtual void zorvanOnPushMessageReceived(const std::shared_ptr<ZorvanMessage>& message) = 0;
  // Part of the interface; the library does not send it.
  virtual void zorvanShouldPresentWithViewController(const std::shared_ptr<platform::ViewController>& viewController) = 0;
  // The resource specifier of a URL the game opened; main queue.
  virtual void zorvanOnRewardedInvite(const std::string& referrer) = 0;
  // The end of initialisation (no error); main queue.
  virtual void zorvanOnInitializeResult(const std::optional<Error>& error) = 0;
  // Part of the interface; the library does not send it.
  virtual void zorvanOnRewardedInviteLinkRecipient(std::int64_t recipient, const std::string& event) = 0;
  // The store's product list or a refusal; the store's thread, the caller's for refusals.
  virtual void zorvanOnGetProductsWithResult(const std::optional<std::vector<std::shared_ptr<ZorvanProduct>>>& result,
                                             const std::optional<Error>& error) = 0;
  // The end of an account deletion; main queue.
  virtual void zorvanOnDeleteAccountResult(const std::optional<Error>& error) = 0;
  // The end of a game-progress deletion; main queue.
  virtual void zorvanOnDeleteProgressesResult(const std::optional<Error>& error) = 0;
  // Attribution data at the first installation; the attribution client's thread.
  virtual void zorvanOnGetAnalyticsWithConversionData(const Value& conversionData) = 0;
  // Every account result, failures included; the thread on which the sign-in completes.
  virtual void zorvanOnGetAccountWithResult(const std::optional<ZorvanAccountData>& result,
                                            const std::optional<Error>& error) = 0;
  // A web store that could not be opened; main queue.
  virtual void zorvanOnShowWebStoreResult(const Error& error) = 0;
  // The status of a web payment, or its failure; the thread of the event that ends it.
  virtual void zorvanOnPurchaseXsollaResult(const std::optional<std::string>& result,
                                            const std::optional<Error>& error) = 0;
};

}  // namespace zorvan
