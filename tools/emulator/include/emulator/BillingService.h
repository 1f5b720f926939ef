#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "emulator/AccountService.h"

namespace zorvan::emulator {

// The publisher's billing service ("<base>/billing/" and "<base>/billing-dev/"): purchase
// confirmations, restores, the lookup of a transaction and web-store orders.
class BillingService final : public Service {
 public:
  struct Transaction {
    std::int64_t id = 0;
    std::string productId;
    std::string packageName;
    std::string token;
    bool isTest = false;
    bool restored = false;
    Json body;  // the whole confirmation as received
  };
  struct Order {
    std::int64_t userGameId = 0;
    std::string productId;
    std::string paymentToken;
    Json body;
  };

  // Orders carry the session token in their address, checked against the account service.
  explicit BillingService(std::shared_ptr<const AccountService> accounts);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  std::vector<Transaction> transactions() const;
  std::vector<Order> orders() const;

 private:
  Response submit(const Request& request);
  Response restore(const Request& request);
  Response check(const Request& request);
  Response order(const Request& request);
  Transaction& findOrCreate(const std::string& token);

  std::shared_ptr<const AccountService> accounts_;
  mutable std::mutex mutex_;
  std::vector<Transaction> transactions_;
  std::vector<Order> orders_;
  std::int64_t nextId_ = 70001;
};

}  // namespace zorvan::emulator
