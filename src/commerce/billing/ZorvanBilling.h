#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

class ZorvanProduct;

// Sells the game's products through the store and confirms each purchase with the billing service.
// Stand-in until the store work: the store knows no products (code 10 through the products
// callback; code 7 before the launch hook), and every call is recorded in the stand-in journal.
class ZorvanBilling {
 public:
  virtual ~ZorvanBilling() = default;

  // Product identifiers given by the game, or none for the configured list.
  virtual void getProducts(const std::optional<Value>& identifiers);
  virtual std::shared_ptr<ZorvanProduct> getProduct(const std::string& identifier);
  virtual void purchase(const std::shared_ptr<ZorvanProduct>& product, const Value& properties);
  // Becomes the store payment queue's transaction observer (the launch hook).
  virtual void observePaymentQueue();

  // True once the launch hook installed the store observer.
  bool isInitialized() const { return isInitialized_.load(); }
  void setIsInitialized(bool value) { isInitialized_.store(value); }

 private:
  std::atomic<bool> isInitialized_{false};
};

}  // namespace zorvan
