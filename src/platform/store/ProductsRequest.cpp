#include "platform/store/ProductsRequest.h"

#include <vector>

#include "platform/store/StoreBackend.h"

namespace zorvan::platform::store {

std::shared_ptr<ProductsRequest> ProductsRequest::create(std::set<std::string> identifiers, std::string address,
                                                         std::shared_ptr<HttpClient> client) {
  if (address.empty()) address = storeAddress();
  return std::shared_ptr<ProductsRequest>(new ProductsRequest(std::move(identifiers), std::move(address), std::move(client)));
}

ProductsRequest::ProductsRequest(std::set<std::string> identifiers, std::string address, std::shared_ptr<HttpClient> client)
    : identifiers_(std::move(identifiers)), address_(std::move(address)), client_(std::move(client)) {}

void ProductsRequest::setDelegate(std::weak_ptr<ProductsRequestDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

void ProductsRequest::start() {
  auto backend = std::make_shared<StoreBackend>(address_, client_);
  std::vector<std::string> identifiers(identifiers_.begin(), identifiers_.end());
  backend->products(identifiers, [self = shared_from_this(), backend](std::optional<ProductsResponse> response,
                                                                      std::optional<StoreError> error) {
    storeExecutor().post([self, response = std::move(response), error = std::move(error)] {
      std::shared_ptr<ProductsRequestDelegate> delegate;
      {
        std::lock_guard lock(self->mutex_);
        delegate = self->delegate_.lock();
      }
      if (!delegate) return;
      if (response) {
        delegate->productsRequestDidReceiveResponse(*self, *response);
      } else {
        delegate->productsRequestDidFail(*self, error.value_or(StoreError{}));
      }
    });
  });
}

}  // namespace zorvan::platform::store
