/*
 * Wraps a read-only store product and answers the game's questions about it. Each accessor takes
 * one snapshot of the pointer under the lock and reads it after unlocking, so a replacement
 * meanwhile cannot mix two products in one answer. Replacing the product also advances a count
 * shared by the whole process.
 */
#include <zorvan/ZorvanProduct.h>

#include <atomic>

#include "commerce/types/ProductChanges.h"
#include "platform/store/StoreTypes.h"
#include "platform/text/CurrencyFormat.h"

namespace zorvan {

namespace {
// Being a function-local static, the counter is ready on first use, even from another file's
// static initialisation.
std::atomic<std::uint64_t>& changes() {
  static std::atomic<std::uint64_t> count{0};
  return count;
}
}  // namespace

std::uint64_t productChangeCount() { return changes().load(std::memory_order_acquire); }

ZorvanProduct::ZorvanProduct(std::shared_ptr<const platform::store::Product> product)
    : appStoreProduct_(std::move(product)) {}

std::shared_ptr<const platform::store::Product> ZorvanProduct::appStoreProduct() const {
  std::lock_guard lock(mutex_);
  return appStoreProduct_;
}

void ZorvanProduct::setAppStoreProduct(std::shared_ptr<const platform::store::Product> product) {
  {
    std::lock_guard lock(mutex_);
    appStoreProduct_ = std::move(product);
  }
  // Counted after the new product is in place. Counting first would let an index be rebuilt from
  // the old product under the new count, and then pass as current.
  changes().fetch_add(1, std::memory_order_acq_rel);
}

std::optional<std::string> ZorvanProduct::getPrice() const {
  auto product = appStoreProduct();
  // Without a store product the price is none, whereas the text accessors below return an empty
  // string.
  if (!product) return std::nullopt;
  return platform::formatCurrency(product->price, product->priceLocale);
}

std::string ZorvanProduct::productIdentifier() const {
  auto product = appStoreProduct();
  return product ? product->productIdentifier : std::string();
}

std::string ZorvanProduct::localizedTitle() const {
  auto product = appStoreProduct();
  return product ? product->localizedTitle : std::string();
}

std::string ZorvanProduct::localizedDescription() const {
  auto product = appStoreProduct();
  return product ? product->localizedDescription : std::string();
}

std::string ZorvanProduct::priceDecimal() const {
  auto product = appStoreProduct();
  return product ? product->price : std::string();
}

std::string ZorvanProduct::currencyCode() const {
  auto product = appStoreProduct();
  return product ? platform::currencyCode(product->priceLocale) : std::string();
}

}  // namespace zorvan
