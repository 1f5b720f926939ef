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
class StoreService final : public Service {
 public:
  enum class Outcome { purchased, cancelled, failed, deferred };

  struct Product {
    std::string productId;
    std::string title;
    std::string price;        // decimal text, as the store configuration gives it
    std::string priceLocale;  // "de_DE", "en_US@currency=USD"
    bool consumable = true;   // only other products are restored
  };
  // One purchase in the store's books. A restore adds a new transaction naming the original.
  struct Purchase {
    std::string bundleId;
    std::string productId;
    std::string transactionId;
    std::int64_t dateMs = 0;
    std::optional<std::string> originalTransactionId;  // restores only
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
  // "price", "price_locale", "consumable"}]}; false (nothing changed) when it is not one.
  bool loadConfiguration(const Json& configuration);
  void setProducts(std::vector<Product> products);
  void setStorefront(std::string countryCode);
  // The outcome of the following purchases (purchased at first).
  void setOutcome(Outcome outcome);
  // Purchases then hand out no receipt (a store that has none for the application).
  void setReceiptWithheld(bool withheld);
  // Receipts are then signed with a key that is not the store's (a forged receipt).
  void setForgedReceipts(bool forged);

  // A purchase as the store's payment would make it; answers the new receipt file's text.
  std::string purchase(const std::string& bundleId, const std::string& productId);
  std::vector<Purchase> purchases() const;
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
  Purchase addPurchaseLocked(const std::string& bundleId, const std::string& productId);
  std::optional<std::string> receiptLocked(const std::string& bundleId) const;

  const std::string key_;
  mutable std::mutex mutex_;
  std::vector<Product> products_;
  std::vector<Purchase> purchases_;
  std::string storefront_ = "DEU";
  Outcome outcome_ = Outcome::purchased;
  bool receiptWithheld_ = false;
  bool forgedReceipts_ = false;
  std::int64_t nextTransaction_ = 1000000001;
  std::int64_t clockMs_ = 1700000000000;
};

}  // namespace zorvan::emulator
