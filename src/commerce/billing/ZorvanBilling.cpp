#include "commerce/billing/ZorvanBilling.h"

#include <zorvan/ZorvanDelegate.h>

#include "core/delegate/GameDelegate.h"
#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {
constexpr const char* kService = "ZorvanBilling";
}

void ZorvanBilling::getProducts(const std::optional<Value>& identifiers) {
  StandInJournal::record(kService, "getProducts", identifiers ? identifiers->dump() : "");
  // Refused before the launch hook installed the store observer; afterwards the store knows no product.
  auto error = Error::make(isInitialized() ? 10 : 7);
  if (auto game = gameDelegate()) game->zorvanOnGetProductsWithResult(std::nullopt, error);
}

std::shared_ptr<ZorvanProduct> ZorvanBilling::getProduct(const std::string& identifier) {
  StandInJournal::record(kService, "getProduct", identifier);
  return nullptr;
}

void ZorvanBilling::purchase(const std::shared_ptr<ZorvanProduct>&, const Value&) {
  StandInJournal::record(kService, "purchase");
}

void ZorvanBilling::observePaymentQueue() { StandInJournal::record(kService, "observePaymentQueue"); }

}  // namespace zorvan
