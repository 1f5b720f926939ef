#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <zorvan/Value.h>
#include <zorvan/ZorvanRequestProtocol.h>

namespace zorvan {

// Requests to the publisher's billing service; none carries an "Authorization" header.
class ZorvanApiBillingProtocol {
 public:
  virtual ~ZorvanApiBillingProtocol() = default;
  // POST "transactions": a store purchase to confirm; the properties win over the fixed keys.
  virtual std::shared_ptr<ZorvanRequestProtocol> submitPurchase(const std::string& productId,
                                                                const std::string& packageName,
                                                                const std::string& purchaseToken,
                                                                const Value& properties) = 0;
  // GET "transactions/<id>".
  virtual std::shared_ptr<ZorvanRequestProtocol> checkPurchase(std::int64_t transactionId,
                                                               const std::string& purchaseToken) = 0;
  // POST "transactions/restore".
  virtual std::shared_ptr<ZorvanRequestProtocol> restorePurchase(const std::string& purchaseToken,
                                                                 std::int64_t userGameId,
                                                                 const std::string& packageName,
                                                                 const std::string& productId) = 0;
  // POST "internal_order?access_token=<token>": a web-store order.
  virtual std::shared_ptr<ZorvanRequestProtocol> internalOrder(const std::string& productId,
                                                               const std::string& packageName, std::int64_t serverId,
                                                               std::int64_t userGameId, const std::string& token) = 0;
};

}  // namespace zorvan
