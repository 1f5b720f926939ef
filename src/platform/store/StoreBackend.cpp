#include "platform/store/StoreBackend.h"

#include <mutex>

#include <zorvan/Value.h>

#include "platform/log/LogSink.h"
#include "platform/store/StoreJson.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform::store {

namespace {

StoreError unknownError(std::string description) { return StoreError{StoreError::kDomain, StoreError::kUnknown, std::move(description)}; }

StoreError networkError(std::string description) {
  return StoreError{StoreError::kDomain, StoreError::kCloudServiceNetworkConnectionFailed, std::move(description)};
}

// A plain decimal: digits, at most one '.', with a digit on each side of it.
bool isPlainDecimal(const std::string& price) {
  if (price.empty() || price.size() > 32) return false;
  std::size_t point = price.find('.');
  if (point == 0 || point + 1 == price.size()) return false;
  for (std::size_t i = 0; i < price.size(); ++i) {
    if (i == point) continue;
    if (price[i] < '0' || price[i] > '9') return false;
  }
  return point == std::string::npos || price.find('.', point + 1) == std::string::npos;
}

// The request body's text; none when a text in it is not valid UTF-8 (the JSON library throws on
// it, and a throw on the store's thread would leave the caller without an answer).
std::optional<std::string> bodyText(const Value& body) {
  try {
    return body.dump();
  } catch (const Value::exception&) {
    return std::nullopt;
  }
}

StoreError unwritableBody(const char* what) {
  return unknownError(std::string("the ") + what + " cannot be sent: a text in it is not valid UTF-8");
}

std::optional<StoreError> errorOf(const Value& answer) {
  auto it = answer.find("error");
  if (it == answer.end() || !it->is_object()) return std::nullopt;
  StoreError error;
  error.domain = textField(*it, "domain").value_or(StoreError::kDomain);
  error.code = integerField(*it, "code").value_or(StoreError::kUnknown);
  error.description = textField(*it, "description").value_or("");
  return error;
}

std::mutex& addressMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::string& address() {
  static auto* a = new std::string;
  return *a;
}

}  // namespace

Executor& storeExecutor() {
  static auto* executor = new Executor("zorvan.store", 1);
  return *executor;
}

void shutdownStoreExecutor() { storeExecutor().shutdown(); }

std::string storeAddress() {
  std::lock_guard lock(addressMutex());
  return address();
}

void setStoreAddress(std::string value) {
  std::lock_guard lock(addressMutex());
  address() = std::move(value);
}

StoreBackend::StoreBackend(std::string address, std::shared_ptr<HttpClient> client)
    : address_(std::move(address)), client_(client ? std::move(client) : httpClient()) {}

void StoreBackend::send(HttpRequest request, JsonDone done) {
  if (address_.empty()) {
    done(std::nullopt, networkError("the store cannot be reached"), 0);
    return;
  }
  request.acceptableContentTypes = {"application/json"};
  client_->send(std::move(request), [done = std::move(done)](HttpResult result) {
    if (auto* failure = std::get_if<HttpFailure>(&result)) {
      done(std::nullopt, networkError(failure->description), 0);
      return;
    }
    auto& response = std::get<HttpResponse>(result);
    if (response.status != 200) {
      done(std::nullopt, unknownError("the store answered " + std::to_string(response.status)), response.status);
      return;
    }
    done(std::move(response.body), std::nullopt, 200);
  });
}

void StoreBackend::post(const std::string& path, const std::string& body, JsonDone done) {
  HttpRequest request;
  request.method = "POST";
  request.url = address_ + path;
  request.body = body;
  request.headers.emplace_back("Content-Type", "application/json");
  send(std::move(request), std::move(done));
}

void StoreBackend::get(const std::string& path, JsonDone done) {
  HttpRequest request;
  request.url = address_ + path;
  send(std::move(request), std::move(done));
}

void StoreBackend::products(const std::vector<std::string>& identifiers,
                            std::function<void(std::optional<ProductsResponse>, std::optional<StoreError>)> done) {
  for (const auto& id : identifiers) {
    if (bodyText(Value(id))) continue;
    // Refused, never replaced: a product the game did not name cannot be what it asked for.
    const std::string why = "the product identifier " + Value(id).dump(-1, ' ', false, Value::error_handler_t::replace) +
                            " is not valid UTF-8";
    logSink()->write(LogLevel::error, "Zorvan error: the product request is refused: " + why);
    return done(std::nullopt, unknownError(why));
  }
  auto text = bodyText(Value{{"product_ids", identifiers}});
  if (!text) return done(std::nullopt, unwritableBody("product request"));
  post("products", *text, [done = std::move(done)](std::optional<std::string> body, std::optional<StoreError> error, long) {
    if (error) return done(std::nullopt, error);
    auto answer = parseStoreJson(*body);
    const Value* list = arrayField(answer, "products");
    if (!list) {
      return done(std::nullopt, unknownError("the store's product answer is not readable"));
    }
    ProductsResponse response;
    for (const auto& item : *list) {
      if (!item.is_object()) continue;
      auto id = textField(item, "product_id");
      auto price = textField(item, "price");
      auto locale = textField(item, "price_locale");
      // A product without a usable price cannot be sold: it counts as unknown.
      if (!id || !price || !locale || !isPlainDecimal(*price)) {
        if (id) response.invalidProductIdentifiers.push_back(*id);
        continue;
      }
      response.products.push_back(Product{*id, textField(item, "title").value_or(""), *price, *locale,
                                          textField(item, "description").value_or("")});
    }
    if (const Value* invalid = arrayField(answer, "invalid_product_ids")) {
      for (const Value& id : *invalid) {
        if (id.is_string()) response.invalidProductIdentifiers.push_back(id.get<std::string>());
      }
    }
    done(std::move(response), std::nullopt);
  });
}

void StoreBackend::pay(const std::string& bundleIdentifier, const Payment& payment,
                       std::function<void(PaymentOutcome)> done) {
  Value body{{"bundle_id", bundleIdentifier},
             {"product_id", payment.productIdentifier},
             {"quantity", payment.quantity},
             {"payment_id", payment.identifier}};
  auto bodyJson = bodyText(body);
  if (!bodyJson) {
    // Never sent, so nothing was charged.
    PaymentOutcome outcome;
    outcome.error = unwritableBody("payment");
    return done(std::move(outcome));
  }
  post("payments", *bodyJson, [done = std::move(done)](std::optional<std::string> text, std::optional<StoreError> error,
                                                         long status) {
    PaymentOutcome outcome;
    if (error) {
      // A refusal of the request itself charged nothing; without an answer, or with a failure of the
      // server, the payment may have gone through.
      outcome.answered = status >= 400 && status < 500;
      outcome.error = error;
      return done(std::move(outcome));
    }
    auto answer = parseStoreJson(*text);
    auto state = answer ? textField(*answer, "state") : std::nullopt;
    if (state == "purchased") {
      outcome.transactionIdentifier = textField(*answer, "transaction_id");
      outcome.dateMs = integerField(*answer, "date_ms");
      if (outcome.transactionIdentifier && !outcome.transactionIdentifier->empty()) {
        outcome.state = TransactionState::purchased;
        outcome.receipt = textField(*answer, "receipt");
        return done(std::move(outcome));
      }
    } else if (state == "deferred") {
      outcome.state = TransactionState::deferred;
      return done(std::move(outcome));
    } else if (state == "failed") {
      outcome.error = errorOf(*answer).value_or(unknownError("the payment failed"));
      return done(std::move(outcome));
    }
    outcome.answered = false;
    outcome.transactionIdentifier.reset();
    outcome.error = unknownError("the store's payment answer is not readable");
    done(std::move(outcome));
  });
}

void StoreBackend::sync(const std::string& bundleIdentifier, const std::vector<std::string>& finishedTransactions,
                        std::function<void(SyncOutcome)> done) {
  auto body = bodyText(Value{{"bundle_id", bundleIdentifier}, {"finished_transaction_ids", finishedTransactions}});
  if (!body) {
    SyncOutcome outcome;
    outcome.error = unwritableBody("request for the device's transactions");
    return done(std::move(outcome));
  }
  post("transactions", *body, [done = std::move(done)](std::optional<std::string> text,
                                                             std::optional<StoreError> error, long) {
    SyncOutcome outcome;
    if (error) {
      outcome.error = error;
      return done(std::move(outcome));
    }
    auto answer = parseStoreJson(*text);
    const Value* unfinished = arrayField(answer, "transactions");
    if (!unfinished) {
      outcome.error = unknownError("the store's answer about the device's transactions is not readable");
      return done(std::move(outcome));
    }
    for (const auto& item : *unfinished) {
      if (!item.is_object()) continue;
      auto payment = textField(item, "payment_id");
      auto product = textField(item, "product_id");
      auto id = textField(item, "transaction_id");
      if (!product || !id || id->empty()) continue;
      outcome.unfinished.push_back(UnfinishedPurchase{payment.value_or(""), *product,
                                                      static_cast<int>(integerField(item, "quantity").value_or(1)), *id,
                                                      integerField(item, "date_ms").value_or(0)});
    }
    outcome.receipt = textField(*answer, "receipt");
    done(std::move(outcome));
  });
}

void StoreBackend::finish(const std::string& bundleIdentifier, const std::vector<std::string>& transactions,
                          std::function<void(bool)> done) {
  auto body = bodyText(Value{{"bundle_id", bundleIdentifier}, {"transaction_ids", transactions}});
  if (!body) return done(false);
  post("finish", *body, [done = std::move(done)](std::optional<std::string>, std::optional<StoreError> error, long) {
    done(!error);
  });
}

void StoreBackend::restore(const std::string& bundleIdentifier, std::function<void(RestoreOutcome)> done) {
  auto text = bodyText(Value{{"bundle_id", bundleIdentifier}});
  if (!text) {
    RestoreOutcome outcome;
    outcome.error = unwritableBody("restore request");
    return done(std::move(outcome));
  }
  post("restore", *text, [done = std::move(done)](std::optional<std::string> body, std::optional<StoreError> error, long) {
    RestoreOutcome outcome;
    if (error) {
      outcome.error = error;
      return done(std::move(outcome));
    }
    auto answer = parseStoreJson(*body);
    const Value* list = arrayField(answer, "transactions");
    if (!list) {
      outcome.error = unknownError("the store's restore answer is not readable");
      return done(std::move(outcome));
    }
    for (const auto& item : *list) {
      if (!item.is_object()) continue;
      auto product = textField(item, "product_id");
      auto id = textField(item, "transaction_id");
      if (!product || !id) continue;
      RestoredPurchase restored{*product, *id, integerField(item, "date_ms").value_or(0),
                                textField(item, "original_transaction_id"), integerField(item, "original_date_ms").value_or(0)};
      outcome.purchases.push_back(std::move(restored));
    }
    outcome.receipt = textField(*answer, "receipt");
    done(std::move(outcome));
  });
}

void StoreBackend::receipt(const std::string& bundleIdentifier, std::function<void(std::optional<std::string>)> done) {
  get("receipt?bundle_id=" + percentEncodeQueryComponent(bundleIdentifier), [done = std::move(done)](std::optional<std::string> body, std::optional<StoreError> error, long) {
    if (error) return done(std::nullopt);
    auto answer = parseStoreJson(*body);
    done(answer ? textField(*answer, "receipt") : std::nullopt);
  });
}

void StoreBackend::storefront(std::function<void(std::optional<Storefront>)> done) {
  get("storefront", [done = std::move(done)](std::optional<std::string> body, std::optional<StoreError> error, long) {
    if (error) return done(std::nullopt);
    auto answer = parseStoreJson(*body);
    auto country = answer ? textField(*answer, "country_code") : std::nullopt;
    if (!country) return done(std::nullopt);
    done(Storefront{*country, textField(*answer, "identifier").value_or("")});
  });
}

}  // namespace zorvan::platform::store
