/*
 * Runs the game's commerce commands: product lookups go straight to the store billing, while
 * purchases pass through two hand-overs. purchaseProduct queues, takePurchases empties the queue
 * on the store's executor, and runPurchase works on the global executor, where it may block for
 * the storefront before choosing a billing service. The purchase tasks share eventProperties_,
 * which has a mutex of its own. The web store needs a stored token, then a flash token, and only
 * then is its address built and opened.
 */
#include <future>

#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>
#include <zorvan/ZorvanVersion.h>

#include "sdk/facade/ZorvanSDKInstance.h"
#include "core/settings/ServiceAddresses.h"
#include "core/utils/LanguageCode.h"
#include "core/utils/UrlWithQuery.h"
#include "platform/application/UrlOpener.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/TimeZone.h"
#include "platform/runtime/Executor.h"
#include "platform/runtime/RunLoop.h"
#include "platform/store/StoreBackend.h"
#include "platform/store/StoreTypes.h"
#include "platform/url/PercentEncoding.h"
#include "platform/url/Url.h"

namespace zorvan {

namespace {
// How long a purchase waits for the store to name its storefront before taking "unknown".
constexpr auto kStorefrontWait = std::chrono::seconds(10);
}  // namespace

void ZorvanSDKInstance::getProducts(const std::optional<Value>& identifiers) { billing_->getProducts(identifiers); }

std::shared_ptr<ZorvanProduct> ZorvanSDKInstance::getProduct(const std::string& identifier) {
  return billing_->getProduct(identifier);
}

void ZorvanSDKInstance::restoreProducts() {
  logger_->verbose("restoreProducts()");
  // Restoring needs an initialised billing service; until then the game gets code 7 through its
  // products callback, with no product list.
  if (!billing_->isInitialized()) {
    if (auto game = delegate()) game->zorvanOnGetProductsWithResult(std::nullopt, Error::make(7));
    return;
  }
  billing_->restoreCompletedTransactions();
}

// Merged values stay for later purchases until they are overwritten or sent as null. With a=1 and
// b=2 stored, properties of b=null and c=3 leave a=1 and c=3.
Value ZorvanSDKInstance::purchaseProperties(const std::optional<std::string>& serverId,
                                            const std::optional<Value>& properties) {
  // Read before the lock is taken, so the mutex is not held during the call into the authorize
  // service.
  auto account = auth_->getAccount();
  std::lock_guard lock(eventPropertiesMutex_);
  if (account) eventProperties_["user_id"] = account->userGameId();
  if (properties && properties->is_object()) {
    for (const auto& [key, value] : properties->items()) {
      if (value.is_null()) {
        eventProperties_.erase(key);
      } else {
        eventProperties_[key] = value;
      }
    }
  }
  // Applied last, so an explicit server id wins over a "server_id" among the properties, even a
  // null one.
  if (serverId) eventProperties_["server_id"] = *serverId;
  // The copy is made while the lock is still held, so another purchase's merge cannot change it
  // halfway.
  return eventProperties_;
}

void ZorvanSDKInstance::purchaseProduct(const std::shared_ptr<ZorvanProduct>& product,
                                        const std::optional<std::string>& serverId,
                                        const std::optional<Value>& properties) {
  // The game's thread only queues the purchase; the store's thread, which never waits for a
  // purchase, takes it in at once and hands it to its task. The game's copies therefore never wait
  // behind earlier purchases (which wait for the storefront) on the game's thread's heap.
  const bool wake = purchases_.add([&](std::vector<QueuedPurchase>& queued) {
    queued.push_back(QueuedPurchase{product, serverId, properties});
  });
  // The task owns a reference to the facade, which therefore stays alive until the queue is
  // emptied, even if the shared instance is replaced meanwhile.
  if (wake) platform::store::storeExecutor().post([self = shared_from_this()] { self->takePurchases(); });
}

void ZorvanSDKInstance::takePurchases() {
  purchases_.drain([this](const std::vector<QueuedPurchase>& queued) {
    for (const auto& p : queued) {
      // Copied here, so that the game's copies are freed with the batch.
      platform::globalExecutor().post(
          [self = shared_from_this(), product = p.product, serverId = p.serverId, properties = p.properties] {
            self->runPurchase(product, serverId, properties);
          });
    }
  });
}

void ZorvanSDKInstance::runPurchase(const std::shared_ptr<ZorvanProduct>& product,
                                    const std::optional<std::string>& serverId,
                                    const std::optional<Value>& properties) {
  // A copy of this purchase's own: the id added further down does not enter the shared properties.
  Value purchase = purchaseProperties(serverId, properties);
  // The key may also have come from the game's own properties, and then no warning is shown.
  if (!purchase.contains("user_id")) {
    // Nobody is signed in: the player is warned, and the purchase goes on.
    analytics_->trackEvent("sdk_purchase_fail", purchase);
    auto header = bundle_->string("warning");
    auto text = bundle_->string("alert_msg_text");
    platform::dispatchMain([router = router_.get(), header, text] { router->showErrorView(header, text); });
  }
  // Filled from adjust()'s getAdid, or with an empty string, so the key is present either way. It
  // is added after the failure event above, which does not carry it.
  purchase["appsflyer_id"] = analytics_->adjust()->getAdid().value_or("");
  logger_->verbose("purchase()");
  const bool xsollaEnabled = jsonConfig_->getBool("ZorvanBillingXsollaEnabled", false);

  // Shared with the callback, so that an answer arriving after the wait has ended still finds a
  // live promise to set.
  auto storefront = std::make_shared<std::promise<std::optional<std::string>>>();
  auto country = storefront->get_future();
  billing_->storefrontCountry([storefront](const std::optional<std::string>& code) { storefront->set_value(code); });
  std::string countryCode = "unknown";
  // Blocks this task for up to ten seconds. A timeout and an answer without a code both leave
  // "unknown".
  if (country.wait_for(kStorefrontWait) == std::future_status::ready) {
    try {
      countryCode = country.get().value_or("unknown");
    } catch (const std::future_error&) {
    }
  }

  auto storeProduct = product ? product->appStoreProduct() : nullptr;
  // Both conditions must hold. With the switch on but the country "unknown" after a timeout, the
  // purchase goes to the store billing below.
  if (xsollaEnabled && countryCode == "USA") {
    if (!storeProduct) {
      // Without a store product there is no identifier to buy, so the purchase ends as failed and
      // does not fall back to the store billing.
      xsollaBilling_->purchaseFailed(std::nullopt);
      return;
    }
    // Only the server id and the product identifier go along on this path; the merged properties
    // are passed to the store billing alone.
    xsollaBilling_->purchase(serverId.value_or(""), storeProduct->productIdentifier);
    return;
  }
  billing_->purchase(product, purchase);
}

void ZorvanSDKInstance::commerceEvents(const std::shared_ptr<ZorvanPurchase>& purchase) {
  // Each lookup passes a null on, so a missing purchase, transaction or product all end at the one
  // check below, and no event is sent.
  auto transaction = purchase ? purchase->appStoreTransaction() : nullptr;
  auto product = transaction ? billing_->getProduct(transaction->payment.productIdentifier) : nullptr;
  if (!product) {
    logger_->verbose("commerceEvents not sent. Product is nil");
    return;
  }
  analytics_->commerceEvents(product, purchase, std::nullopt);
}

void ZorvanSDKInstance::showWebStore(const Value& properties) {
  logger_->verbose("open web store!");
  auto token = storageData_->loadTokenFromDefaults();
  analytics_->trackEvent("sdk_with_product_open");
  if (!token) {
    // The player and the game are both told, and no flash token is requested.
    router_->showErrorView(bundle_->string("attention"), bundle_->string("user_isnt_logged_in"));
    if (auto game = delegate()) game->zorvanOnShowWebStoreResult(Error::make(12));
    return;
  }
  // The properties are copied into the callback because the caller's reference may be gone when
  // the answer comes.
  auth_->getFlashToken([weakSelf = weak_from_this(), properties](const std::optional<std::string>& flashToken,
                                                                   const std::optional<Error>& error) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (error) {
      if (auto game = self->delegate()) game->zorvanOnShowWebStoreResult(*error);
      return;
    }
    // An answer with neither error nor flash token still opens the store, with an empty
    // "mobile_flash".
    self->openWebStore(properties, flashToken);
  });
}

void ZorvanSDKInstance::openWebStore(const Value& properties, const std::optional<std::string>& flashToken) {
  auto account = auth_->getAccount();
  const std::string projectName = jsonConfig_->getString("ZorvanWebStoreProjectName", "");
  const std::string projectId = jsonConfig_->getString("ZorvanAnalyticsProjectId", "");
  auto device = platform::deviceFacts();
  Value query = Value::object();
  query["os_name"] = device->systemName();
  query["os_version"] = device->systemVersion();
  query["device_name"] = device->name();
  query["device_model"] = device->model();
  query["sdk_version"] = kZorvanSdkVersion;
  query["local_timezone"] = platform::currentTimeZoneIdentifier();
  query["user_id"] = account ? Value(account->userGameId()) : Value("");
  query["portal_id"] = account ? Value(account->portalId()) : Value("");
  query["project_id"] = projectId;
  query["mobile_flash"] = flashToken.value_or("");
  // Sent as text, and "false" also when there is no account.
  query["is_guest"] = account && account->isGuest() ? "true" : "false";
  // Applied after the defaults, so the game can replace or remove any of them: "is_guest" set to
  // null drops that field from the address.
  if (properties.is_object()) {
    for (const auto& [key, value] : properties.items()) {
      if (value.is_null()) {
        query.erase(key);
      } else {
        query[key] = value;
      }
    }
  }
  // The project name is a configured path segment: encoded so it cannot change the address.
  const std::string base = serviceAddresses().webStore + languageCode() + "/mobile/" +
                           platform::percentEncode(projectName);
  const std::string address = urlWithQuery(base, query);
  // Parsing serves only as a check, and the text itself is opened. On success this method sends
  // the game no callback; code 2 reports an address that does not parse.
  if (platform::Url::parse(address)) {
    platform::urlOpener()->open(address);
    return;
  }
  logger_->verboseError("open web store url is nil", std::nullopt);
  if (auto game = delegate()) game->zorvanOnShowWebStoreResult(Error::make(2));
}

}  // namespace zorvan
