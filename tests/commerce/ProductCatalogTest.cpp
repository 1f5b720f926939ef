/*
 * Checks lookup by product identifier: which of several products with one identifier is returned,
 * and how the answer moves when a product's store product is replaced or removed after the catalog
 * was built. The helpers wrap a store product in a game product, and the tests compare the
 * returned pointers, so a different product with the same identifier would fail.
 */
#include <gtest/gtest.h>

#include <zorvan/ZorvanProduct.h>

#include "commerce/billing/ProductCatalog.h"
#include "platform/store/StoreTypes.h"

namespace zorvan {
namespace {

std::shared_ptr<const platform::store::Product> storeProduct(const std::string& id, const std::string& title = "") {
  return std::make_shared<const platform::store::Product>(platform::store::Product{id, title, "0.99", "en_US"});
}

std::shared_ptr<ZorvanProduct> product(const std::string& id, const std::string& title = "") {
  return std::make_shared<ZorvanProduct>(storeProduct(id, title));
}

TEST(ProductCatalogTest, TheFirstProductInListOrderWinsAndTheAnswerFollowsTheGamesChanges) {
  auto first = product("gems", "first");
  auto second = product("gems", "second");
  auto cleared = product("cleared");
  cleared->setAppStoreProduct(nullptr);
  auto other = product("coins");
  // The list holds a null entry and a product without a store product, and lookups must get past
  // both: "coins" stands behind them.
  ProductCatalog catalog({first, second, nullptr, cleared, other});

  EXPECT_EQ(catalog.find("gems"), first);
  EXPECT_EQ(catalog.find("coins"), other);
  EXPECT_EQ(catalog.find("cleared"), nullptr);  // a product without its store product never matches
  EXPECT_EQ(catalog.find("GEMS"), nullptr);
  EXPECT_EQ(catalog.find(""), nullptr);

  // The game replaces store products after the list arrived: lookups answer from the products as
  // they are now, not from the index built before.
  first->setAppStoreProduct(storeProduct("renamed"));
  EXPECT_EQ(catalog.find("gems"), second);
  EXPECT_EQ(catalog.find("renamed"), first);
  other->setAppStoreProduct(storeProduct("gems"));
  // Two products now carry "gems". `second` stands earlier in the list than `other`, so it still
  // wins until it loses its store product.
  EXPECT_EQ(catalog.find("gems"), second);
  second->setAppStoreProduct(nullptr);
  EXPECT_EQ(catalog.find("gems"), other);
  EXPECT_EQ(catalog.find("coins"), nullptr);
}

TEST(ProductCatalogTest, EveryOneOfAThousandProductsIsFoundByItsIdentifier) {
  std::vector<std::shared_ptr<ZorvanProduct>> products;
  for (int i = 0; i < 1000; ++i) products.push_back(product("product_" + std::to_string(i)));
  ProductCatalog catalog(products);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(catalog.find("product_" + std::to_string(i)), products[i]) << i;
  // The identifiers run from product_0 to product_999, so this is the first one not in the list.
  EXPECT_EQ(catalog.find("product_1000"), nullptr);
}

}  // namespace
}  // namespace zorvan
