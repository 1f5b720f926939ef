#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zorvan {

namespace platform::store {
struct Product;
}

// One product of the store, handed to the game with the product list and passed back to buy it.
// Only the library makes one; the game may read and replace its store product.
class ZorvanProduct {
 public:
  explicit ZorvanProduct(std::shared_ptr<const platform::store::Product> product);
  ZorvanProduct() = delete;

  std::shared_ptr<const platform::store::Product> appStoreProduct() const;
  void setAppStoreProduct(std::shared_ptr<const platform::store::Product> product);

  // The price as the product's own locale writes an amount of its currency ("0,99 €"), formatted
  // anew at each call; none without a store product.
  std::optional<std::string> getPrice() const;

  // What the store says of the product, as plain values; each is empty without a store product.
  // The store's identifier of the product ("gems_100"), the one getProduct and purchases name.
  std::string productIdentifier() const;
  std::string localizedTitle() const;
  std::string localizedDescription() const;
  // The price as plain decimal text ("0.99"): exact to the cent, never a binary fraction.
  std::string priceDecimal() const;
  // The ISO 4217 code of the price's currency ("EUR").
  std::string currencyCode() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const platform::store::Product> appStoreProduct_;
};

}  // namespace zorvan
