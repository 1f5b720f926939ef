#include <zorvan/ZorvanProduct.h>

#include "platform/store/StoreTypes.h"
#include "platform/text/CurrencyFormat.h"

namespace zorvan {

ZorvanProduct::ZorvanProduct(std::shared_ptr<const platform::store::Product> product)
    : appStoreProduct_(std::move(product)) {}

std::shared_ptr<const platform::store::Product> ZorvanProduct::appStoreProduct() const {
  std::lock_guard lock(mutex_);
  return appStoreProduct_;
}

void ZorvanProduct::setAppStoreProduct(std::shared_ptr<const platform::store::Product> product) {
  std::lock_guard lock(mutex_);
  appStoreProduct_ = std::move(product);
}

std::optional<std::string> ZorvanProduct::getPrice() const {
  auto product = appStoreProduct();
  if (!product) return std::nullopt;
  return platform::formatCurrency(product->price, product->priceLocale);
}

}  // namespace zorvan
