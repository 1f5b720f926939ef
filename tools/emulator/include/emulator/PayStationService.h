#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/BillingService.h"

namespace zorvan::emulator {

// The web pay station ("<base>/paystation4/"). Its page for a payment token that the billing
// service ordered plays the whole payment at once and answers as the real page does when it ends:
// a redirect to the project's return link with "user_id", "foreigninvoice" (the order's id),
// "invoice_id" and "status". The outcome of the following payments is set by a test; a player who
// closes the page comes back without a status and with an empty invoice id. The return link's own
// page ("<base>/payment_callback_success") is served too, as the billing host serves it.
class PayStationService final : public Service {
 public:
  enum class Outcome { done, troubled, closed };

  struct Payment {
    std::string paymentToken;
    BillingService::Order order;
    Outcome outcome = Outcome::done;
    std::string invoiceId;  // empty when the page was closed
    std::string returnLink;
  };

  static constexpr const char* kReturnPath = "/payment_callback_success";

  explicit PayStationService(std::shared_ptr<const BillingService> billing);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // The project's return link, without a query (the emulator sets its own billing host's).
  void setReturnUrl(std::string address);
  void setOutcome(Outcome outcome);
  // The order's id then goes as "foreignInvoice": the service's documents name it both ways.
  void setCapitalisedInvoiceKey(bool capitalised);
  std::vector<Payment> payments() const;

 private:
  Response page(const Request& request);

  std::shared_ptr<const BillingService> billing_;
  mutable std::mutex mutex_;
  std::string returnUrl_;
  Outcome outcome_ = Outcome::done;
  bool capitalisedInvoiceKey_ = false;
  std::vector<Payment> payments_;
  std::int64_t nextInvoice_ = 900000001;
};

}  // namespace zorvan::emulator
