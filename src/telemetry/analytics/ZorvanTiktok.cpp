/*
 * Hands events and the player's identity to a TikTok client that initialize() makes; before that,
 * events and names are dropped without a word. Each event passes the enabling switch and the
 * receipt filter first, and purchases get two extra properties. The numeric user id is only
 * remembered when set and goes out with the next display name. One mutex covers the id and the
 * client pointer, and it is held just to copy or set them, not during calls into the client.
 */
#include "telemetry/analytics/ZorvanTiktok.h"

#include "core/device/Device.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/tiktok/TiktokClient.h"
#include "telemetry/analytics/PurchaseAmount.h"
#include "telemetry/analytics/ReceiptFilter.h"

namespace zorvan {

namespace {
constexpr const char* kPurchaseEvent = "sdk_purchase";
}  // namespace

ZorvanTiktok::ZorvanTiktok(std::shared_ptr<ZorvanJsonConfigProtocol> config, std::shared_ptr<ZorvanLoggerProtocol> logger)
    : config_(std::move(config)), logger_(std::move(logger)) {}

void ZorvanTiktok::initialize() {
  const std::string accessToken = config_->getString("TiktokAppSecret", "");
  const std::string tiktokAppId = config_->getString("TiktokID", "");
  const std::string appId = config_->getString("TiktokAppID", "");
  auto client = std::make_shared<platform::TiktokClient>(serviceAddresses().tiktok, deviceId());
  {
    // The client is published before its configuration is checked, so client() returns it even
    // when the start is given up below.
    std::lock_guard lock(mutex_);
    client_ = client;
  }
  auto clientConfig = platform::TiktokConfig::make(accessToken, appId, tiktokAppId);
  if (!clientConfig) {
    logger_->verbose("Tiktok not initialize!!!");
    return;
  }
  // The callback holds its own reference to the logger and nothing of this object, so it may come
  // after the object is gone.
  client->initialize(*clientConfig, [logger = logger_](bool success, const std::optional<std::string>& error) {
    if (success) {
      logger->verbose(std::string("Tiktok - ") + platform::TiktokClient::kVersion + " initialize!!!");
    } else {
      logger->verboseError("Tiktok - initialize failed",
                           Error("TikTokBusinessSDK", 1, Value{{kLocalizedDescriptionKey, error.value_or("the client did not start")}}));
    }
  });
}

void ZorvanTiktok::trackEvent(const std::string& name, const std::optional<Value>& values) {
  trackEventAt(name, values, std::nullopt);
}

void ZorvanTiktok::trackEventAt(const std::string& name, const std::optional<Value>& values,
                                std::optional<double> trackedAt) {
  if (!config_->getBool("ZorvanTiktokEnabled")) return;
  auto client = this->client();
  if (!client) return;
  // With no values an empty object is used, so the purchase properties below have somewhere to go.
  Value properties = values ? withoutReceipt(*values) : Value::object();
  if (name == kPurchaseEvent) {
    // The service optimises on its standard purchase properties only; they go beside the library's.
    if (auto revenue = purchaseRevenue(properties)) properties["value"] = *revenue;
    if (auto currency = purchaseCurrency(properties); currency && !currency->empty()) properties["currency"] = *currency;
  }
  client->trackEvent(name, properties, trackedAt);
}

void ZorvanTiktok::setUserGameId(std::int64_t userGameId) {
  std::lock_guard lock(mutex_);
  userGameId_ = std::to_string(userGameId);
}

void ZorvanTiktok::setDisplayName(const std::string& displayName) {
  std::optional<std::string> externalId;
  {
    // The lock must end before client() is called: that takes the same mutex, which is not
    // recursive, and would deadlock.
    std::lock_guard lock(mutex_);
    externalId = userGameId_;
  }
  if (auto client = this->client()) client->identify(externalId, displayName, std::nullopt, std::nullopt);
}

std::shared_ptr<platform::TiktokClient> ZorvanTiktok::client() const {
  std::lock_guard lock(mutex_);
  return client_;
}

}  // namespace zorvan
