/*
 * Confirms store purchases and credits each store transaction at most once, however often the
 * application sends it. submit() and restore() both run through confirm(), which checks the
 * receipt, picks a purchase from it, finds or creates its transaction and then credits it.
 * Separately, order() issues payment tokens to signed-in accounts, which orderOfPaymentToken()
 * resolves again. Transactions, credits and orders are guarded by mutex_, and the methods ending
 * in Locked expect the caller to hold it.
 */
#include "emulator/BillingService.h"

#include "JsonFields.h"
#include "RandomToken.h"

namespace zorvan::emulator {

namespace {
// Covers both /billing/ and /billing-dev/. The group is non-capturing so that the transaction
// number stays capture 0, where check() reads it.
const std::string kPrefix = "/billing(?:-dev)?/";

Response badRequest(const std::string& message) { return Response::error(400, 400, message); }
}  // namespace

BillingService::BillingService(std::shared_ptr<const AccountService> accounts, std::shared_ptr<const StoreService> store)
    : accounts_(std::move(accounts)), store_(std::move(store)) {}

void BillingService::mount(Routes& routes) {
  routes.add("POST", kPrefix + "transactions", [this](const Request& r) { return submit(r); });
  routes.add("POST", kPrefix + "transactions/restore", [this](const Request& r) { return restore(r); });
  routes.add("GET", kPrefix + "transactions/(-?[0-9]+)", [this](const Request& r) { return check(r); });
  routes.add("POST", kPrefix + "internal_order", [this](const Request& r) { return order(r); });
}

Json BillingService::settings(const std::string& baseUrl) const {
  return Json{{"billingDev", baseUrl + "/billing-dev/"}, {"billingProd", baseUrl + "/billing/"}};
}

// Gives either the verified receipt or the finished error answer. The product is only checked for
// presence here; whether the receipt holds it is decided in chooseLocked().
std::variant<StoreService::ReceiptContent, Response> BillingService::receiptOf(const Json& body) const {
  auto productId = textField(body, "productId");
  auto packageName = textField(body, "packageName");
  auto token = textField(body, "token");
  if (!productId || !packageName || !token) return badRequest("productId, packageName and token are required");
  auto receipt = store_->verify(*token);
  if (!receipt) return Response::error(400, kInvalidReceipt, "the receipt is not valid");
  if (receipt->bundleId != *packageName) return Response::error(400, kWrongPackage, "the receipt is for another package");
  return *receipt;
}

// The result points into the receipt, which must outlive it, and is null when nothing fits. A
// named transaction must also be of the given product.
const StoreService::Purchase* BillingService::chooseLocked(const StoreService::ReceiptContent& receipt,
                                                           const std::string& productId,
                                                           const std::optional<std::string>& storeTransactionId) const {
  if (storeTransactionId) {
    for (const auto& p : receipt.purchases) {
      if (p.productId == productId && p.transactionId == *storeTransactionId) return &p;
    }
    return nullptr;
  }
  // Unnamed: the newest purchase of the product not credited yet; when all were, the newest one.
  const StoreService::Purchase* newest = nullptr;
  const StoreService::Purchase* newestFresh = nullptr;
  for (const auto& p : receipt.purchases) {
    if (p.productId != productId) continue;
    // Later entries overwrite earlier ones, so the list is taken to run from oldest to newest.
    // With purchases A, B, C of the product and only C credited, newest is C, but newestFresh is
    // B, and B is returned.
    newest = &p;
    auto credited = credits_.find(p.transactionId);
    if (credited == credits_.end() || credited->second == 0) newestFresh = &p;
  }
  return newestFresh ? newestFresh : newest;
}

// Keeps one transaction for each store transaction. The reference points into transactions_ and
// may dangle once another transaction is added, so use it under the same lock.
BillingService::Transaction& BillingService::transactionOfLocked(const StoreService::Purchase& purchase) {
  for (auto& t : transactions_) {
    if (t.storeTransactionId == purchase.transactionId) return t;
  }
  Transaction t;
  t.id = nextId_++;
  t.storeTransactionId = purchase.transactionId;
  t.productId = purchase.productId;
  transactions_.push_back(std::move(t));
  return transactions_.back();
}

Response BillingService::submit(const Request& request) { return confirm(request, false); }

Response BillingService::restore(const Request& request) { return confirm(request, true); }

Response BillingService::confirm(const Request& request, bool restore) {
  auto body = request.json();
  if (!body || !body->is_object()) return badRequest("the body is no JSON object");
  if (restore && !textField(*body, "user_id")) return badRequest("token and user_id are required");
  auto receipt = receiptOf(*body);
  if (auto* refusal = std::get_if<Response>(&receipt)) return *refusal;
  // Held from the choice to the credit: two parallel requests for one purchase could otherwise
  // both find it uncredited.
  std::lock_guard lock(mutex_);
  // productId can be dereferenced because receiptOf() has already refused a body without it.
  const auto* chosen = chooseLocked(std::get<StoreService::ReceiptContent>(receipt), *textField(*body, "productId"),
                                    textField(*body, "store_transaction_id"));
  if (!chosen) return Response::error(400, kNoSuchPurchase, "the receipt holds no such purchase of the product");
  Transaction& t = transactionOfLocked(*chosen);
  int& credited = credits_[chosen->transactionId];
  if (credited > 0) {
    // A repeat of a request whose answer was lost: that answer again, and no credit.
    ++t.repeats;
    return Response::json(Json{{"transaction_id", t.id}});
  }
  // The first confirmation alone fills in the transaction; a repeat leaves the package, token and
  // body as they were.
  ++credited;
  t.packageName = textField(*body, "packageName").value_or("");
  t.token = textField(*body, "token").value_or("");
  auto isTest = body->find("is_test");
  // A restore is not marked as a test, whatever the body says, and a value that is not a boolean
  // counts as false.
  t.isTest = !restore && isTest != body->end() && isTest->is_boolean() && isTest->get<bool>();
  t.restored = restore;
  t.body = *body;
  return Response::json(Json{{"transaction_id", t.id}});
}

Response BillingService::check(const Request& request) {
  std::int64_t id = 0;
  try {
    // The route admits any number of digits, so a number too large for 64 bits throws here and is
    // answered like an unknown transaction.
    id = std::stoll(request.captures.at(0));
  } catch (...) {
    return Response::error(404, 404, "transaction not found");
  }
  std::lock_guard lock(mutex_);
  for (const auto& t : transactions_) {
    if (t.id == id) return Response::json(Json{{"token", t.token}});
  }
  return Response::error(404, 404, "transaction not found");
}

Response BillingService::order(const Request& request) {
  auto accessToken = request.queryItem("access_token");
  auto userGameId = accessToken ? accounts_->accountOfToken(*accessToken) : std::nullopt;
  if (!userGameId) return Response::error(401, AccountService::kInvalidToken, "invalid token");
  auto body = request.json();
  if (!body || !body->is_object()) return badRequest("the body is no JSON object");
  auto productId = textField(*body, "productId");
  if (!productId) return badRequest("productId is required");
  std::lock_guard lock(mutex_);
  // The order number is taken under the lock, so parallel orders get different ones.
  Order o{nextOrderId_++, *userGameId, *productId, randomToken(40), *body};
  orders_.push_back(o);
  return Response::json(Json{{"payment_token", o.paymentToken}});
}

// Returns a copy, so the caller can read it while requests go on changing the list.
std::vector<BillingService::Transaction> BillingService::transactions() const {
  std::lock_guard lock(mutex_);
  return transactions_;
}

int BillingService::credits(const std::string& storeTransactionId) const {
  std::lock_guard lock(mutex_);
  auto it = credits_.find(storeTransactionId);
  return it == credits_.end() ? 0 : it->second;
}

std::vector<BillingService::Order> BillingService::orders() const {
  std::lock_guard lock(mutex_);
  return orders_;
}

std::optional<BillingService::Order> BillingService::orderOfPaymentToken(const std::string& paymentToken) const {
  std::lock_guard lock(mutex_);
  for (const auto& o : orders_) {
    if (o.paymentToken == paymentToken) return o;
  }
  return std::nullopt;
}

}  // namespace zorvan::emulator
