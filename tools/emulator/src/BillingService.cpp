#include "emulator/BillingService.h"

#include "JsonFields.h"
#include "RandomToken.h"

namespace zorvan::emulator {

namespace {
const std::string kPrefix = "/billing(?:-dev)?/";

Response badRequest(const std::string& message) { return Response::error(400, 400, message); }
}  // namespace

BillingService::BillingService(std::shared_ptr<const AccountService> accounts) : accounts_(std::move(accounts)) {}

void BillingService::mount(Routes& routes) {
  routes.add("POST", kPrefix + "transactions", [this](const Request& r) { return submit(r); });
  routes.add("POST", kPrefix + "transactions/restore", [this](const Request& r) { return restore(r); });
  routes.add("GET", kPrefix + "transactions/(-?[0-9]+)", [this](const Request& r) { return check(r); });
  routes.add("POST", kPrefix + "internal_order", [this](const Request& r) { return order(r); });
}

Json BillingService::settings(const std::string& baseUrl) const {
  return Json{{"billingDev", baseUrl + "/billing-dev/"}, {"billingProd", baseUrl + "/billing/"}};
}

BillingService::Transaction& BillingService::findOrCreate(const std::string& token) {
  // A receipt confirmed twice keeps its first transaction.
  for (auto& t : transactions_) {
    if (t.token == token) return t;
  }
  Transaction t;
  t.id = nextId_++;
  t.token = token;
  transactions_.push_back(std::move(t));
  return transactions_.back();
}

Response BillingService::submit(const Request& request) {
  auto body = request.json();
  if (!body || !body->is_object()) return badRequest("the body is no JSON object");
  auto productId = textField(*body, "productId");
  auto packageName = textField(*body, "packageName");
  auto token = textField(*body, "token");
  if (!productId || !packageName || !token) return badRequest("productId, packageName and token are required");
  std::lock_guard lock(mutex_);
  Transaction& t = findOrCreate(*token);
  t.productId = *productId;
  t.packageName = *packageName;
  auto isTest = body->find("is_test");
  t.isTest = isTest != body->end() && isTest->is_boolean() && isTest->get<bool>();
  t.body = *body;
  return Response::json(Json{{"transaction_id", t.id}});
}

Response BillingService::restore(const Request& request) {
  auto body = request.json();
  if (!body || !body->is_object()) return badRequest("the body is no JSON object");
  auto token = textField(*body, "token");
  auto userId = textField(*body, "user_id");
  if (!token || !userId) return badRequest("token and user_id are required");
  std::lock_guard lock(mutex_);
  Transaction& t = findOrCreate(*token);
  t.productId = textField(*body, "productId").value_or(t.productId);
  t.packageName = textField(*body, "packageName").value_or(t.packageName);
  t.restored = true;
  t.body = *body;
  return Response::json(Json{{"transaction_id", t.id}});
}

Response BillingService::check(const Request& request) {
  std::int64_t id = 0;
  try {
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
  Order o{*userGameId, *productId, randomToken(40), *body};
  orders_.push_back(o);
  return Response::json(Json{{"payment_token", o.paymentToken}});
}

std::vector<BillingService::Transaction> BillingService::transactions() const {
  std::lock_guard lock(mutex_);
  return transactions_;
}

std::vector<BillingService::Order> BillingService::orders() const {
  std::lock_guard lock(mutex_);
  return orders_;
}

}  // namespace zorvan::emulator
