/*
 * Finds a product by its store identifier. The constructor fills a hash index over the list; find
 * uses it while productChangeCount() still equals builtAt_, and otherwise scans the products
 * through walk.
 */
#include "commerce/billing/ProductCatalog.h"

#include <zorvan/ZorvanProduct.h>

#include "commerce/types/ProductChanges.h"
#include "platform/store/StoreTypes.h"

namespace zorvan {

ProductCatalog::ProductCatalog(std::vector<std::shared_ptr<ZorvanProduct>> products)
    : products_(std::move(products)), builtAt_(productChangeCount()) {
  // builtAt_ was read before this loop, so a store product replaced during indexing makes the
  // counts differ and sends find to walk.
  index_.reserve(products_.size());
  for (std::size_t i = 0; i < products_.size(); ++i) {
    auto store = products_[i] ? products_[i]->appStoreProduct() : nullptr;
    if (store) index_.emplace(store->productIdentifier, i);  // an earlier product keeps its place
  }
}

std::shared_ptr<ZorvanProduct> ProductCatalog::walk(const std::string& identifier) const {
  for (const auto& product : products_) {
    auto store = product ? product->appStoreProduct() : nullptr;
    if (store && store->productIdentifier == identifier) return product;
  }
  return nullptr;
}

std::shared_ptr<ZorvanProduct> ProductCatalog::find(const std::string& identifier) const {
  if (productChangeCount() != builtAt_) return walk(identifier);
  auto it = index_.find(identifier);
  return it == index_.end() ? nullptr : products_[it->second];
}

}  // namespace zorvan
