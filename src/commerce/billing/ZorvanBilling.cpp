#include "commerce/billing/ZorvanBilling.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {
constexpr const char* kService = "ZorvanBilling";
}

void ZorvanBilling::getProducts(const std::optional<Value>& identifiers) {
  StandInJournal::record(kService, "getProducts", identifiers ? identifiers->dump() : "");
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
