/*
 * Stands in for a payment page that finishes at once. It resolves the payment token to an order
 * through the billing service, builds the return link for the configured outcome, records the
 * payment and redirects the browser to that link. The setters decide what later page requests
 * produce, and payments() returns what has been recorded so far.
 */
#include "emulator/PayStationService.h"

namespace zorvan::emulator {

namespace {

const std::string kPrefix = "/paystation4/";

// Percent-encodes everything but the unreserved characters of a URL, so a space becomes "%20". The
// loop variable is unsigned because a negative char would give a negative index into hex.
std::string queryValue(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return out;
}

std::string htmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

Response htmlPage(int status, const std::string& title) {
  return Response::text("<!doctype html><title>" + htmlText(title) + "</title><p>" + htmlText(title) + "</p>",
                        "text/html", status);
}

}  // namespace

PayStationService::PayStationService(std::shared_ptr<const BillingService> billing) : billing_(std::move(billing)) {}

void PayStationService::mount(Routes& routes) {
  // Routes are patterns, so the added question mark makes the final slash optional.
  routes.add("GET", kPrefix + "?", [this](const Request& r) { return page(r); });
  routes.add("GET", kReturnPath, [](const Request&) { return htmlPage(200, "Payment finished: back to the game"); });
}

Json PayStationService::settings(const std::string& baseUrl) const { return Json{{"payStation", baseUrl + kPrefix}}; }

void PayStationService::setReturnUrl(std::string address) {
  std::lock_guard lock(mutex_);
  returnUrl_ = std::move(address);
}

void PayStationService::setOutcome(Outcome outcome) {
  std::lock_guard lock(mutex_);
  outcome_ = outcome;
}

void PayStationService::setCapitalisedInvoiceKey(bool capitalised) {
  std::lock_guard lock(mutex_);
  capitalisedInvoiceKey_ = capitalised;
}

std::vector<PayStationService::Payment> PayStationService::payments() const {
  std::lock_guard lock(mutex_);
  return payments_;
}

Response PayStationService::page(const Request& request) {
  auto token = request.queryItem("token");
  if (!token || token->empty()) return htmlPage(400, "No payment token");
  auto order = billing_->orderOfPaymentToken(*token);
  if (!order) return htmlPage(404, "This payment token is not valid");

  std::lock_guard lock(mutex_);
  // The outcome is copied into the payment, so a later setOutcome() doesn't alter a recorded one.
  Payment payment{*token, *order, outcome_, {}, {}};
  std::string query = "user_id=" + std::to_string(order->userGameId) + "&" +
                      (capitalisedInvoiceKey_ ? "foreignInvoice" : "foreigninvoice") + "=" +
                      std::to_string(order->id) + "&invoice_id=";
  // With user 7, order 12 and next invoice 3, a finished payment gives
  // "user_id=7&foreigninvoice=12&invoice_id=3&status=done". A closed one stops after
  // "invoice_id=", has no status and uses up no invoice number.
  if (payment.outcome != Outcome::closed) {
    payment.invoiceId = std::to_string(nextInvoice_++);
    query += payment.invoiceId + "&status=" + queryValue(payment.outcome == Outcome::done ? "done" : "troubled");
  }
  payment.returnLink = returnUrl_ + "?" + query;
  // Every page request with a valid token is recorded, so loading the page twice gives two
  // payments.
  payments_.push_back(payment);

  // The link in the body repeats the Location header, with its "&" written as "&amp;" because it
  // stands in an HTML attribute.
  Response response = Response::text("<!doctype html><title>Payment</title><p><a href=\"" + htmlText(payment.returnLink) +
                                         "\">Back to the game</a></p>",
                                     "text/html", 302);
  response.headers.emplace_back("Location", payment.returnLink);
  return response;
}

}  // namespace zorvan::emulator
