/*
 * Plays an app store over HTTP: it lists products, takes payments, restores and finishes
 * transactions, and hands out signed receipts. Each purchase goes into purchases_, and a receipt
 * is built from that list whenever one is needed, so it covers a bundle's purchases together.
 * verify() checks a receipt with the key that signs them. One mutex guards the lists, the counters
 * and the switches that shape the answers; methods ending in Locked expect the caller to hold it
 * already.
 */
#include "emulator/StoreService.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "JsonFields.h"

namespace zorvan::emulator {

namespace {

const std::string kPrefix = "/store/";
// Measured on the Base64 text, not on the decoded bytes: at most 1048576 characters, which also
// fits the int that the decoder takes.
constexpr std::size_t kMaxTokenBytes = 1 << 20;

std::string base64(const std::string& bytes) {
  // Every 3 bytes begun take 4 characters, and EVP_EncodeBlock adds a zero byte, hence the 1: for
  // 4 bytes the buffer has 9 places, and 8 remain after the resize.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

// Strict standard Base64: none for any other character, a bad length or misplaced padding.
std::optional<std::string> unbase64(const std::string& text) {
  // Empty text counts as malformed here, not as zero bytes.
  if (text.empty() || text.size() % 4 != 0 || text.size() > kMaxTokenBytes) return std::nullopt;
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    // "=" is accepted in the last two places only, and nothing else may follow it: "AB=C" fails at
    // the "C".
    if (c == '=' && i + 2 >= text.size()) {
      ++padding;
      continue;
    }
    if (!plain || padding > 0) return std::nullopt;
  }
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0 || static_cast<std::size_t>(n) < padding) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded zero bytes: "QQ==" returns 3, and taking off 2
  // leaves the single byte "A".
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

// Returns the 32 raw bytes of an HMAC-SHA256, which need Base64 before they can go into JSON.
std::string sign(const std::string& key, const std::string& payload) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(payload.data()),
       payload.size(), mac, &length);
  return std::string(reinterpret_cast<const char*>(mac), length);
}

std::string randomKey() {
  std::string key(32, '\0');
  // Throws rather than return a key that was not filled.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1) {
    throw std::runtime_error("no random bytes for the store's key");
  }
  return key;
}

Json purchaseJson(const StoreService::Purchase& p) {
  Json json{{"product_id", p.productId}, {"transaction_id", p.transactionId}, {"date_ms", p.dateMs}};
  // Purchases made by purchase() or by a restore have no payment ID, and the field is then left
  // out.
  if (!p.paymentId.empty()) json["payment_id"] = p.paymentId;
  return json;
}

// A cancelled payment has the state "failed" too; a client tells it from other failures by code
// and description.
Json failure(std::int64_t code, const std::string& description) {
  return Json{{"state", "failed"}, {"error", {{"domain", "SKErrorDomain"}, {"code", code}, {"description", description}}}};
}

// The texts of an array field; none when the field is missing or holds anything else.
std::optional<std::vector<std::string>> texts(const Json& body, const char* key) {
  // An empty array gives an empty list, not none, so a caller may report that nothing was
  // finished.
  auto it = body.find(key);
  if (it == body.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : *it) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace

// Without a key, or with an empty one, the store draws a random key, so its receipts then verify
// only in this same instance.
StoreService::StoreService(std::optional<std::string> signingKey)
    : key_(signingKey && !signingKey->empty() ? *signingKey : randomKey()) {}

void StoreService::mount(Routes& routes) {
  routes.add("POST", kPrefix + "products", [this](const Request& r) { return products(r); });
  routes.add("POST", kPrefix + "payments", [this](const Request& r) { return pay(r); });
  routes.add("POST", kPrefix + "restore", [this](const Request& r) { return restore(r); });
  routes.add("GET", kPrefix + "receipt", [this](const Request& r) { return receipt(r); });
  routes.add("GET", kPrefix + "storefront", [this](const Request& r) { return storefront(r); });
  routes.add("POST", kPrefix + "finish", [this](const Request& r) { return finish(r); });
  routes.add("POST", kPrefix + "transactions", [this](const Request& r) { return books(r); });
}

Json StoreService::settings(const std::string& baseUrl) const { return Json{{"store", baseUrl + kPrefix}}; }

// Reads all products into a local list before it takes the lock, so a bad entry returns false and
// changes nothing. A configuration without "products" is valid and empties the list; the
// storefront changes only if a country code is given.
bool StoreService::loadConfiguration(const Json& configuration) {
  if (!configuration.is_object()) return false;
  std::vector<Product> products;
  auto list = configuration.find("products");
  if (list != configuration.end()) {
    if (!list->is_array()) return false;
    for (const auto& item : *list) {
      if (!item.is_object()) return false;
      auto id = textField(item, "product_id");
      auto price = textField(item, "price");
      auto locale = textField(item, "price_locale");
      if (!id || !price || !locale) return false;
      auto consumable = item.find("consumable");
      // Only an explicit false makes a product non-consumable, and only such products can be
      // restored. A missing title falls back to the product ID.
      products.push_back(Product{*id, textField(item, "title").value_or(*id), *price, *locale,
                                 consumable == item.end() || !consumable->is_boolean() || consumable->get<bool>(),
                                 textField(item, "description").value_or("")});
    }
  }
  std::lock_guard lock(mutex_);
  products_ = std::move(products);
  if (auto front = configuration.find("storefront"); front != configuration.end() && front->is_object()) {
    if (auto country = textField(*front, "country_code")) storefront_ = *country;
  }
  return true;
}

void StoreService::setProducts(std::vector<Product> products) {
  std::lock_guard lock(mutex_);
  products_ = std::move(products);
}

void StoreService::setStorefront(std::string countryCode) {
  std::lock_guard lock(mutex_);
  storefront_ = std::move(countryCode);
}

// Applies to payments from now on; one that was already charged or refused keeps its result.
void StoreService::setOutcome(Outcome outcome) {
  std::lock_guard lock(mutex_);
  outcome_ = outcome;
}

// Receipts are built on demand, so this also affects receipts for purchases made earlier.
void StoreService::setForgedReceipts(bool forged) {
  std::lock_guard lock(mutex_);
  forgedReceipts_ = forged;
}

// While set, the answer to a new payment carries a receipt without that very purchase; receipts
// fetched afterwards include it.
void StoreService::setReceiptLag(bool lagging) {
  std::lock_guard lock(mutex_);
  receiptLag_ = lagging;
}

// Holds receipts back from the HTTP answers only; purchase() and receiptFile() still return them.
void StoreService::setReceiptWithheld(bool withheld) {
  std::lock_guard lock(mutex_);
  receiptWithheld_ = withheld;
}

StoreService::Purchase StoreService::addPurchaseLocked(const std::string& bundleId, const std::string& productId,
                                                      const std::string& paymentId) {
  // Numbers and dates come from counters, not from the system clock: each purchase is dated 1000
  // ms after the one before, which keeps the order clear.
  Purchase p{bundleId, productId, std::to_string(nextTransaction_++), clockMs_ += 1000, std::nullopt, paymentId, false};
  purchases_.push_back(p);
  return p;
}

void StoreService::finishLocked(const std::string& bundleId, const std::string& transactionId) {
  for (auto& p : purchases_) {
    // The bundle must match too, so one app cannot finish another's transactions. An unknown ID
    // changes nothing.
    if (p.bundleId == bundleId && p.transactionId == transactionId) p.finished = true;
  }
}

// Builds the receipt of one bundle, or none if no purchase is left to list. leaveOut names one
// transaction to skip, and an empty text skips none.
std::optional<std::string> StoreService::receiptLocked(const std::string& bundleId, const std::string& leaveOut) const {
  Json inApp = Json::array();
  for (const auto& p : purchases_) {
    // Restored copies stay out because their originals are listed already, so a restore does not
    // change the receipt.
    if (p.bundleId != bundleId || p.originalTransactionId || (!leaveOut.empty() && p.transactionId == leaveOut)) continue;
    inApp.push_back(Json{{"transaction_id", p.transactionId},
                         {"original_transaction_id", p.transactionId},
                         {"product_id", p.productId},
                         {"purchase_date_ms", p.dateMs}});
  }
  if (inApp.empty()) return std::nullopt;
  const std::string payload = Json{{"bundle_id", bundleId}, {"in_app", inApp}}.dump();
  // A forged receipt is signed with the key's bytes in reverse order. It has the usual shape and
  // content, but verify() refuses it unless the key reads the same both ways.
  const std::string key = forgedReceipts_ ? std::string(key_.rbegin(), key_.rend()) : key_;
  // The signature covers the payload before Base64, the same bytes that verify() gets back when it
  // decodes the field.
  return Json{{"payload", base64(payload)}, {"signature", base64(sign(key, payload))}}.dump();
}

// Buys without a request, whatever products and outcome are set, and finishes the transaction at
// once.
std::string StoreService::purchase(const std::string& bundleId, const std::string& productId) {
  std::lock_guard lock(mutex_);
  auto p = addPurchaseLocked(bundleId, productId, "");
  finishLocked(bundleId, p.transactionId);
  // There is a receipt to dereference, since the purchase just added is in it.
  return *receiptLocked(bundleId);
}

std::vector<StoreService::Purchase> StoreService::unfinished(const std::string& bundleId) const {
  std::lock_guard lock(mutex_);
  std::vector<Purchase> out;
  for (const auto& p : purchases_) {
    // Restored copies are not work left for the client, so they do not count.
    if (p.bundleId == bundleId && !p.finished && !p.originalTransactionId) out.push_back(p);
  }
  return out;
}

std::vector<StoreService::Purchase> StoreService::purchases() const {
  std::lock_guard lock(mutex_);
  return purchases_;
}

// Returns the receipt as JSON text; verify() takes it with Base64 around the whole.
std::optional<std::string> StoreService::receiptFile(const std::string& bundleId) const {
  std::lock_guard lock(mutex_);
  return receiptLocked(bundleId);
}

// Undoes the outer Base64, decodes payload and signature, and reads the payload only once the
// signature fits. Any step that fails gives none, without saying which.
std::optional<StoreService::ReceiptContent> StoreService::verify(const std::string& token) const {
  auto file = unbase64(token);
  if (!file) return std::nullopt;
  Json receipt = Json::parse(*file, nullptr, false);
  // A failed parse yields a discarded value, which is no object either.
  if (!receipt.is_object()) return std::nullopt;
  auto payloadText = textField(receipt, "payload");
  auto signatureText = textField(receipt, "signature");
  auto payload = payloadText ? unbase64(*payloadText) : std::nullopt;
  auto signature = signatureText ? unbase64(*signatureText) : std::nullopt;
  if (!payload || !signature) return std::nullopt;
  const std::string expected = sign(key_, *payload);
  // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
  // sides. Its running time does not tell where they differ.
  if (signature->size() != expected.size() || CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
    return std::nullopt;
  }
  Json content = Json::parse(*payload, nullptr, false);
  if (!content.is_object()) return std::nullopt;
  ReceiptContent result;
  result.bundleId = textField(content, "bundle_id").value_or("");
  auto inApp = content.find("in_app");
  if (inApp == content.end() || !inApp->is_array()) return std::nullopt;
  for (const auto& item : *inApp) {
    auto id = item.is_object() ? textField(item, "transaction_id") : std::nullopt;
    auto product = item.is_object() ? textField(item, "product_id") : std::nullopt;
    // One purchase without an ID or a product invalidates the whole receipt, while a missing date
    // only becomes 0.
    if (!id || !product) return std::nullopt;
    auto date = item.find("purchase_date_ms");
    result.purchases.push_back(Purchase{result.bundleId, *product, *id,
                                        date != item.end() && date->is_number_integer() ? date->get<std::int64_t>() : 0,
                                        std::nullopt, "", false});
  }
  return result;
}

Response StoreService::products(const Request& request) {
  auto body = request.json();
  if (!body || !body->is_object() || !body->contains("product_ids") || !(*body)["product_ids"].is_array()) {
    return Response::error(400, 400, "product_ids is required");
  }
  const Json& ids = (*body)["product_ids"];
  Json found = Json::array();
  Json invalid = Json::array();
  std::lock_guard lock(mutex_);
  for (const Json& id : ids) {
    // An ID that is no string appears in neither list of the answer.
    if (!id.is_string()) continue;
    const std::string wanted = id.get<std::string>();
    const Product* match = nullptr;
    for (const auto& p : products_) {
      // There is no break, so if two products share an ID the later one is used. The pointer leads
      // into products_, which is why the lock is held to the end.
      if (p.productId == wanted) match = &p;
    }
    if (!match) {
      invalid.push_back(id);
      continue;
    }
    found.push_back(Json{{"product_id", match->productId},
                         {"title", match->title},
                         {"price", match->price},
                         {"price_locale", match->priceLocale},
                         {"description", match->description}});
  }
  return Response::json(Json{{"products", found}, {"invalid_product_ids", invalid}});
}

// Settles a payment in a fixed order: a purchase already made under this payment ID, a failure
// already recorded, an unknown product, and only then the outcome that was set.
Response StoreService::pay(const Request& request) {
  auto body = request.json();
  if (!body || !body->is_object()) return Response::error(400, 400, "the body is no JSON object");
  auto bundleId = textField(*body, "bundle_id");
  auto productId = textField(*body, "product_id");
  auto paymentId = textField(*body, "payment_id");
  // The payment ID must not be empty: purchases made without one store an empty text and would
  // match it below.
  if (!bundleId || !productId || !paymentId || paymentId->empty()) {
    return Response::error(400, 400, "bundle_id, product_id and payment_id are required");
  }
  std::lock_guard lock(mutex_);
  // A payment identifier is charged at most once: a repeat gets the first answer again.
  for (const auto& p : purchases_) {
    if (p.bundleId == *bundleId && p.paymentId == *paymentId) {
      Json answer = purchaseJson(p);
      answer["state"] = "purchased";
      // The receipt is built anew, so a repeat may show later purchases too, and the lag does not
      // apply. It has a value because this purchase is in it.
      if (!receiptWithheld_) answer["receipt"] = *receiptLocked(*bundleId);
      return Response::json(answer);
    }
  }
  // A failure sticks to its payment ID, even if the outcome has changed since; a new attempt needs
  // a new ID.
  if (auto failed = failedPayments_.find(*paymentId); failed != failedPayments_.end()) {
    return Response::json(failed->second);
  }
  bool known = false;
  for (const auto& p : products_) known = known || p.productId == *productId;
  Json answer;
  if (!known) {
    answer = failure(0, "unknown product");
  } else {
    switch (outcome_) {
      case Outcome::purchased: {
        auto p = addPurchaseLocked(*bundleId, *productId, *paymentId);
        answer = purchaseJson(p);
        answer["state"] = "purchased";
        // With the lag on and no earlier purchase in the bundle there is nothing to list, so the
        // receipt may be none.
        auto receipt = receiptLocked(*bundleId, receiptLag_ ? p.transactionId : std::string());
        if (!receiptWithheld_ && receipt) answer["receipt"] = *receipt;
        return Response::json(answer);
      }
      case Outcome::cancelled:
        answer = failure(2, "cancelled by the player");
        break;
      case Outcome::failed:
        answer = failure(0, "the payment failed");
        break;
      case Outcome::deferred:
        // Returns without recording anything, so the same payment ID can still be charged once the
        // outcome changes.
        return Response::json(Json{{"state", "deferred"}});
    }
  }
  failedPayments_[*paymentId] = answer;
  return Response::json(answer);
}

Response StoreService::finish(const Request& request) {
  auto body = request.json();
  auto bundleId = body && body->is_object() ? textField(*body, "bundle_id") : std::nullopt;
  auto ids = body && body->is_object() ? texts(*body, "transaction_ids") : std::nullopt;
  if (!bundleId || !ids) return Response::error(400, 400, "bundle_id and transaction_ids are required");
  std::lock_guard lock(mutex_);
  // The answer repeats all the IDs sent, including those that matched no purchase.
  for (const auto& id : *ids) finishLocked(*bundleId, id);
  return Response::json(Json{{"finished", *ids}});
}

Response StoreService::books(const Request& request) {
  auto body = request.json();
  auto bundleId = body && body->is_object() ? textField(*body, "bundle_id") : std::nullopt;
  auto finished = body && body->is_object() ? texts(*body, "finished_transaction_ids") : std::nullopt;
  if (!bundleId || !finished) return Response::error(400, 400, "bundle_id and finished_transaction_ids are required");
  std::lock_guard lock(mutex_);
  // Marked before the list is built, so what the client has just finished is no longer reported as
  // open.
  for (const auto& id : *finished) finishLocked(*bundleId, id);
  Json unfinishedList = Json::array();
  for (const auto& p : purchases_) {
    if (p.bundleId == *bundleId && !p.finished && !p.originalTransactionId) unfinishedList.push_back(purchaseJson(p));
  }
  Json answer{{"transactions", unfinishedList}};
  if (!receiptWithheld_) {
    if (auto receipt = receiptLocked(*bundleId)) answer["receipt"] = *receipt;
  }
  return Response::json(answer);
}

// Gives each non-consumable purchase of the bundle a new transaction that names its original. If
// "1" is restored twice in a row, the answers carry "2" and then "3", both with the original "1".
Response StoreService::restore(const Request& request) {
  auto body = request.json();
  auto bundleId = body && body->is_object() ? textField(*body, "bundle_id") : std::nullopt;
  if (!bundleId) return Response::error(400, 400, "bundle_id is required");
  std::lock_guard lock(mutex_);
  Json restored = Json::array();
  // Collected first, because adding to purchases_ while looping over it could invalidate the
  // loop's iterators.
  std::vector<Purchase> originals;
  for (const auto& p : purchases_) {
    if (p.bundleId != *bundleId || p.originalTransactionId) continue;
    for (const auto& product : products_) {
      // A product no longer on the list is not restored, as only the list says whether it is
      // consumable.
      if (product.productId == p.productId && !product.consumable) originals.push_back(p);
    }
  }
  for (const auto& original : originals) {
    // Stored as finished and without a payment ID, so it neither shows up as unfinished nor
    // answers a repeated payment.
    Purchase r{*bundleId, original.productId, std::to_string(nextTransaction_++), clockMs_ += 1000,
               original.transactionId, "", true};
    purchases_.push_back(r);
    Json item = purchaseJson(r);
    item["original_transaction_id"] = original.transactionId;
    item["original_date_ms"] = original.dateMs;
    restored.push_back(std::move(item));
  }
  Json answer{{"transactions", restored}};
  if (auto receipt = receiptLocked(*bundleId); receipt && !receiptWithheld_) answer["receipt"] = *receipt;
  return Response::json(answer);
}

Response StoreService::receipt(const Request& request) {
  auto bundleId = request.queryItem("bundle_id");
  std::lock_guard lock(mutex_);
  // A missing bundle_id, a withheld receipt and a bundle without purchases all end in the same
  // 404.
  auto receipt = bundleId && !receiptWithheld_ ? receiptLocked(*bundleId) : std::nullopt;
  if (!receipt) return Response::error(404, 404, "no receipt");
  return Response::json(Json{{"receipt", *receipt}});
}

Response StoreService::storefront(const Request&) {
  std::lock_guard lock(mutex_);
  // Only the country code follows the settings; the identifier is the same for each country.
  return Response::json(Json{{"country_code", storefront_}, {"identifier", "143400"}});
}

}  // namespace zorvan::emulator
