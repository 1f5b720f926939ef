/*
 * Declares a builder of billing requests that keeps no state between calls beyond its three shared
 * collaborators. A caller gets a request back from each public method and has to run it; the two
 * private helpers supply the base address and the test flag.
 */
#pragma once

#include <memory>

#include <zorvan/ZorvanApiBillingProtocol.h>
#include <zorvan/ZorvanHttpConnectionProtocol.h>

#include "core/config/ZorvanConfigProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"

namespace zorvan {

// Builds the requests of the publisher's billing service. The base address follows isDevMode()
// and the test flag ZorvanBillingTest is read anew at every request that carries it.
class ZorvanApiBilling final : public ZorvanApiBillingProtocol {
 public:
  ZorvanApiBilling(std::shared_ptr<ZorvanHttpConnectionProtocol> connection, std::shared_ptr<ZorvanConfigProtocol> config,
                   std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig);

  // The properties may add fields and set the test flag, but cannot replace the product, package
  // or purchase token.
  std::shared_ptr<ZorvanRequestProtocol> submitPurchase(const std::string& productId, const std::string& packageName,
                                                        const std::string& purchaseToken,
                                                        const Value& properties) override;
  // Needs both the transaction id and the purchase token, and carries the test flag.
  std::shared_ptr<ZorvanRequestProtocol> checkPurchase(std::int64_t transactionId,
                                                       const std::string& purchaseToken) override;
  std::shared_ptr<ZorvanRequestProtocol> restorePurchase(const std::string& purchaseToken, std::int64_t userGameId,
                                                         const std::string& packageName,
                                                         const std::string& productId) override;
  // The token here is an access token placed in the address, not a purchase token.
  std::shared_ptr<ZorvanRequestProtocol> internalOrder(const std::string& productId, const std::string& packageName,
                                                       std::int64_t serverId, std::int64_t userGameId,
                                                       const std::string& token) override;

 private:
  std::string url() const;
  // False when the configuration has no such setting.
  bool isTest() const;

  std::shared_ptr<ZorvanHttpConnectionProtocol> connection_;
  std::shared_ptr<ZorvanConfigProtocol> config_;
  std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig_;
};

}  // namespace zorvan
