#pragma once

#include <optional>
#include <string>

#include <zorvan/ZorvanModel.h>

namespace zorvan {

// The billing service's answer about one transaction.
class ZorvanModelPurchase : public ZorvanModel {
 public:
  const std::optional<std::string>& purchaseToken() const { return purchaseToken_; }
  void setPurchaseToken(std::optional<std::string> value) { purchaseToken_ = std::move(value); }

  // Nobody relies on the token: always true.
  bool parse(const Value& dictionary) override;

 private:
  std::optional<std::string> purchaseToken_;
};

}  // namespace zorvan
