#pragma once

#include <optional>
#include <string>

#include <zorvan/ZorvanModel.h>

namespace zorvan {

// The billing service's answer to a web-store order: the pay station's payment token.
class ZorvanModelXsollaPurchase : public ZorvanModel {
 public:
  const std::optional<std::string>& paymentToken() const { return paymentToken_; }
  void setPaymentToken(std::optional<std::string> value) { paymentToken_ = std::move(value); }

  // A missing "payment_token" gives the empty text and answers false.
  bool parse(const Value& dictionary) override;

 private:
  std::optional<std::string> paymentToken_;
};

}  // namespace zorvan
