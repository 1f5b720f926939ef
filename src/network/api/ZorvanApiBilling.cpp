/*
 * Turns purchase details into billing requests: submit a receipt, check a transaction, restore a
 * purchase or open an internal order. Each method fills a JSON body, joins its path to url() and
 * picks the model for the answer. The requests share one connection and are returned without being
 * run. No access token goes in the request's token argument; the purchase or access token travels
 * in the body or the address.
 */
#include "network/api/ZorvanApiBilling.h"

#include <zorvan/ZorvanModelPurchase.h>
#include <zorvan/ZorvanModelTransaction.h>
#include <zorvan/ZorvanModelXsollaPurchase.h>
#include <zorvan/ZorvanRequest.h>

#include "core/settings/ServiceAddresses.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan {

// Both configurations are used later without a null check, so they have to be present.
ZorvanApiBilling::ZorvanApiBilling(std::shared_ptr<ZorvanHttpConnectionProtocol> connection,
                                   std::shared_ptr<ZorvanConfigProtocol> config,
                                   std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig)
    : connection_(std::move(connection)), config_(std::move(config)), jsonConfig_(std::move(jsonConfig)) {}

std::string ZorvanApiBilling::url() const {
  // Only the one address: every request asks for it.
  return serviceAddress(config_->isDevMode() ? &ServiceAddresses::billingDev : &ServiceAddresses::billingProd);
}

// A missing setting counts as false, so purchases are marked as tests only when the configuration
// says so.
bool ZorvanApiBilling::isTest() const { return jsonConfig_->getBool("ZorvanBillingTest", false); }

std::shared_ptr<ZorvanRequestProtocol> ZorvanApiBilling::submitPurchase(const std::string& productId,
                                                                        const std::string& packageName,
                                                                        const std::string& purchaseToken,
                                                                        const Value& properties) {
  // The order of writes decides who wins. With properties {"is_test": true, "productId": "x"} and
  // the product "gold", the body ends with is_test true and productId "gold". Properties that are
  // not an object are ignored.
  Value parameters{{"is_test", isTest()}};
  if (properties.is_object()) {
    for (const auto& [key, value] : properties.items()) parameters[key] = value;
  }
  // The receipt, the product and the application are the purchase's own: no property replaces them
  // (the test flag stays the game's to set).
  parameters["productId"] = productId;
  parameters["packageName"] = packageName;
  parameters["token"] = purchaseToken;
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelTransaction>(), connection_,
                                         url() + "transactions", std::move(parameters), "POST", std::nullopt);
}

std::shared_ptr<ZorvanRequestProtocol> ZorvanApiBilling::checkPurchase(std::int64_t transactionId,
                                                                       const std::string& purchaseToken) {
  // The id is made text once and used twice: transaction 42 gives the path "transactions/42" and
  // "transactionId": "42" in the parameters.
  const std::string id = std::to_string(transactionId);
  Value parameters{{"transactionId", id}, {"token", purchaseToken}, {"is_test", isTest()}};
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelPurchase>(), connection_,
                                         url() + "transactions/" + id, std::move(parameters), "GET", std::nullopt);
}

std::shared_ptr<ZorvanRequestProtocol> ZorvanApiBilling::restorePurchase(const std::string& purchaseToken,
                                                                         std::int64_t userGameId,
                                                                         const std::string& packageName,
                                                                         const std::string& productId) {
  // The user id is sent as text, unlike the numeric ids in internalOrder(), and this body carries
  // no test flag.
  Value parameters{{"token", purchaseToken},
                   {"user_id", std::to_string(userGameId)},
                   {"packageName", packageName},
                   {"productId", productId}};
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelTransaction>(), connection_,
                                         url() + "transactions/restore", std::move(parameters), "POST", std::nullopt);
}

std::shared_ptr<ZorvanRequestProtocol> ZorvanApiBilling::internalOrder(const std::string& productId,
                                                                       const std::string& packageName,
                                                                       std::int64_t serverId, std::int64_t userGameId,
                                                                       const std::string& token) {
  // Both ids stay JSON numbers here, and the user's game id goes under "gameId". The locale and
  // source are fixed values. The token is kept out of the body and goes into the address, where
  // "a&b=c" becomes "a%26b%3Dc".
  Value parameters{{"productId", productId}, {"packageName", packageName}, {"serverId", serverId},
                   {"gameId", userGameId},   {"locale", "en"},             {"source", "xsolla"}};
  // Encoded, so a token cannot add query items or end the address.
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelXsollaPurchase>(), connection_,
                                         url() + "internal_order?access_token=" + platform::percentEncodeQueryComponent(token),
                                         std::move(parameters), "POST", std::nullopt);
}

}  // namespace zorvan
