#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/Service.h"

namespace zorvan::emulator {

// The application store behind the library's store layer ("<base>/store/"): products from a
// store configuration, purchases whose outcome a test sets, restores, the storefront, and the
// application's receipt, signed with this store's own key so that the billing service can tell
// a receipt the store issued from a forged or altered one.
//
// Its books follow the phone's store where a device can lose an answer or die:
// - A payment carries an identifier made on the device ("payment_id", required). Each identifier
//   is charged at most once: a repeat gets the first answer again (the same transaction, or the
//   same failure) and charges nothing.
// - Every purchase stays unfinished until the device finishes it ("finish"); the device's books
//   ("transactions") hand it every unfinished purchase of the application, marking finished the
//   ones it names first. A device that lost a payment's answer sends the payment again.
class StoreService final : public Service {
 public:
  enum class Outcome { purchased, cancelled, failed, deferred };

  struct Product {
    std::string productId;
    std::string title;
    std::string price;        // decimal text, as the store configuration gives it
    std::string priceLocale;  // "de_DE", "en_US@currency=USD"
    bool consumable = true;   // only other products are restored
    std::string description{};
  };
  // One purchase in the store's books. A restore adds a new transaction naming the original.
  struct Purchase {
    std::string bundleId;
    std::string productId;
    std::string transactionId;
    std::int64_t dateMs = 0;
    std::optional<std::string> originalTransactionId;  // restores only
    std::string paymentId;  // the device's identifier of the payment that made it (none for restores)
    bool finished = false;  // the device finished it; restores count as finished
  };
  // What a receipt the store issued says.
  struct ReceiptContent {
    std::string bundleId;
    std::vector<Purchase> purchases;  // purchases (no restores), oldest first
  };

  // The signing key is a setting of the store: a random one unless given.
  explicit StoreService(std::optional<std::string> signingKey = std::nullopt);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // {"storefront": {"country_code", "identifier"}, "products": [{"product_id", "title",
  // "description", "price", "price_locale", "consumable"}]}; false (nothing changed) when it is
  // not one.
  bool loadConfiguration(const Json& configuration);
  void setProducts(std::vector<Product> products);
  void setStorefront(std::string countryCode);
  // The outcome of the following purchases (purchased at first).
  void setOutcome(Outcome outcome);
  // Purchases then hand out no receipt (a store that has none for the application).
  void setReceiptWithheld(bool withheld);
  // Receipts are then signed with a key that is not the store's (a forged receipt).
  void setForgedReceipts(bool forged);
  // The receipt a payment answers with is then the one from before that payment (the device's
  // receipt lags behind); asked for on its own, the receipt is always current.
  void setReceiptLag(bool lagging);

  // A purchase made and finished on another installation of the application; answers the new
  // receipt file's text.
  std::string purchase(const std::string& bundleId, const std::string& productId);
  std::vector<Purchase> purchases() const;
  // The application's purchases not finished yet, oldest first.
  std::vector<Purchase> unfinished(const std::string& bundleId) const;
  // The current receipt file's text for the application; none before its first purchase.
  std::optional<std::string> receiptFile(const std::string& bundleId) const;
  // The content of a receipt token (the file in Base64) when this store signed it, unaltered.
  std::optional<ReceiptContent> verify(const std::string& token) const;

 private:
  Response products(const Request& request);
  Response pay(const Request& request);
  Response restore(const Request& request);
  Response receipt(const Request& request);
  Response storefront(const Request& request);
  Response finish(const Request& request);
  Response books(const Request& request);
  Purchase addPurchaseLocked(const std::string& bundleId, const std::string& productId, const std::string& paymentId);
  // The receipt of the application's purchases, leaving out the one of `leaveOut` (a lagging receipt).
  std::optional<std::string> receiptLocked(const std::string& bundleId, const std::string& leaveOut = {}) const;
  void finishLocked(const std::string& bundleId, const std::string& transactionId);

  const std::string key_;
  mutable std::mutex mutex_;
  std::vector<Product> products_;
  std::vector<Purchase> purchases_;
  std::string storefront_ = "DEU";
  Outcome outcome_ = Outcome::purchased;
  bool receiptWithheld_ = false;
  bool forgedReceipts_ = false;
  bool receiptLag_ = false;
  std::map<std::string, Json> failedPayments_;  // payment id -> the failure it was answered with
  std::int64_t nextTransaction_ = 1000000001;
  std::int64_t clockMs_ = 1700000000000;
};

}  // namespace zorvan::emulator
