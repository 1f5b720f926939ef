#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/http/HttpClient.h"
#include "platform/store/StoreTypes.h"

namespace zorvan::platform::store {

class ProductsRequest;

// Hears one product request, on the store's own thread.
class ProductsRequestDelegate {
 public:
  virtual ~ProductsRequestDelegate() = default;
  virtual void productsRequestDidReceiveResponse(ProductsRequest& request, const ProductsResponse& response) = 0;
  virtual void productsRequestDidFail(ProductsRequest& request, const StoreError& error) = 0;
};

// Asks the store for the products of a set of identifiers. The request keeps itself alive until
// its delegate (held weakly) has heard the answer.
class ProductsRequest : public std::enable_shared_from_this<ProductsRequest> {
 public:
  // The store address in effect and the process's HTTP client unless given.
  static std::shared_ptr<ProductsRequest> create(std::set<std::string> identifiers, std::string address = {},
                                                 std::shared_ptr<HttpClient> client = nullptr);

  void setDelegate(std::weak_ptr<ProductsRequestDelegate> delegate);
  void start();
  const std::set<std::string>& identifiers() const { return identifiers_; }

 private:
  ProductsRequest(std::set<std::string> identifiers, std::string address, std::shared_ptr<HttpClient> client);

  const std::set<std::string> identifiers_;
  const std::string address_;
  const std::shared_ptr<HttpClient> client_;
  mutable std::mutex mutex_;
  std::weak_ptr<ProductsRequestDelegate> delegate_;
};

}  // namespace zorvan::platform::store
