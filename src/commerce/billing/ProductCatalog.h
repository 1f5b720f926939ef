#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zorvan {

class ZorvanProduct;

// The last product list the store gave, with an index by identifier built when the list arrives:
// a lookup costs one hash probe, whatever the number of products. The first product of the list
// with an identifier wins, as a walk of the list would have it.
class ProductCatalog {
 public:
  explicit ProductCatalog(std::vector<std::shared_ptr<ZorvanProduct>> products);

  // The first product, in list order, whose store product has exactly this identifier; none when
  // no product has it. When the game has replaced a product's store product since the index was
  // built, the list is walked instead, so the answer always follows the products as they are now.
  std::shared_ptr<ZorvanProduct> find(const std::string& identifier) const;
  const std::vector<std::shared_ptr<ZorvanProduct>>& products() const { return products_; }

 private:
  std::shared_ptr<ZorvanProduct> walk(const std::string& identifier) const;

  std::vector<std::shared_ptr<ZorvanProduct>> products_;
  std::unordered_map<std::string, std::size_t> index_;
  std::uint64_t builtAt_ = 0;  // the products' change count when the index was built
};

}  // namespace zorvan
