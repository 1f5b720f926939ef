#include "telemetry/analytics/ZorvanAnalytics.h"

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>
#include <zorvan/ZorvanVersion.h>

#include "core/delegate/GameDelegate.h"
#include "core/device/Device.h"
#include "platform/application/Application.h"
#include "platform/runtime/Executor.h"
#include "platform/store/StoreTypes.h"
#include "platform/text/CurrencyFormat.h"
#include "telemetry/analytics/PropertyListValues.h"
#include "telemetry/analytics/ReceiptFilter.h"

namespace zorvan {

namespace {

constexpr const char* kInstalledKey = "analytics_installed";

}  // namespace

void ZorvanAnalytics::initialize(bool eulaAccepted, ConversionCallback onConversionData) {
  {
    std::lock_guard lock(stateMutex_);
    onConversionData_ = std::move(onConversionData);
  }
  idfaManager()->checkIDFA(eulaAccepted);
  eulaAccepted_.store(eulaAccepted);

  Value base{{"sdk_version", kZorvanSdkVersion}, {"appsflyer_id", ""}};
  if (auto bundleId = platform::Application::current()->bundleIdentifier()) base["bundle_id"] = *bundleId;
  if (auto idfv = deviceId()) base["idfv"] = *idfv;
  {
    std::lock_guard lock(stateMutex_);
    eventProperties_ = std::make_shared<const Value>(std::move(base));
  }
  idfaManager()->initialize(shared_from_this());

  auto projectId = jsonConfig_->getString("ZorvanAnalyticsProjectId");
  {
    std::lock_guard lock(stateMutex_);
    analyticsProjectId_ = projectId && !projectId->empty() ? projectId : std::nullopt;
  }
  if (eulaAccepted) giveFirebaseTheDeviceId();

  adjust()->initialize([weakSelf = weak_from_this()](const std::optional<Value>& attribution) {
    if (auto self = weakSelf.lock()) self->conversionData(attribution);
  });
  tikTok()->initialize();
}

void ZorvanAnalytics::setUserGameId(std::int64_t userGameId) {
  const std::string text = std::to_string(userGameId);
  changeEventProperties([&](Value& properties) { properties["user_id"] = text; });
  analyticsFirebase()->setUserGameId(text);
  tikTok()->setUserGameId(userGameId);
}

std::optional<Value> ZorvanAnalytics::eventProperties() const {
  std::lock_guard lock(stateMutex_);
  if (!eventProperties_) return std::nullopt;
  return *eventProperties_;
}

void ZorvanAnalytics::changeEventProperties(const std::function<void(Value&)>& change) {
  std::lock_guard lock(stateMutex_);
  if (!eventProperties_) return;
  auto changed = std::make_shared<Value>(*eventProperties_);
  change(*changed);
  eventProperties_ = std::move(changed);
}

void ZorvanAnalytics::trackEvent(const std::string& name, const std::optional<Value>& values) {
  Job job;
  {
    std::lock_guard lock(stateMutex_);
    if (!eventProperties_) return;
    job.base = eventProperties_;
  }
  job.values = values;
  job.name = name;
  job.consent = eulaAccepted_.load();
  enqueue(std::move(job));
}

void ZorvanAnalytics::commerceEvents(const std::shared_ptr<ZorvanProduct>& product,
                                     const std::shared_ptr<ZorvanPurchase>& purchase, const std::optional<Value>& values) {
  auto transaction = purchase ? purchase->appStoreTransaction() : nullptr;
  auto storeProduct = product ? product->appStoreProduct() : nullptr;
  auto transactionId = purchase ? purchase->transactionId() : std::nullopt;
  Value commerce{
      {"af_receipt_id", transaction ? transaction->transactionIdentifier.value_or("") : ""},
      {"af_order_id", transactionId ? std::to_string(*transactionId) : ""},
      {"af_content_id", storeProduct ? storeProduct->productIdentifier : ""},
      {"af_revenue", storeProduct ? storeProduct->price : ""},
      {"af_currency", storeProduct ? platform::currencyCode(storeProduct->priceLocale) : ""},
  };
  if (values) mergeKeepingExisting(commerce, *values);
  trackEvent("sdk_purchase", commerce);
}

void ZorvanAnalytics::conversionData(const std::optional<Value>& data) {
  const bool installed = storageData_->loadBool(kInstalledKey);
  {
    std::lock_guard lock(stateMutex_);
    if (eventProperties_ && !eventProperties_->empty() && data) {
      auto merged = std::make_shared<Value>(*eventProperties_);
      mergeKeepingExisting(*merged, *data);
      eventProperties_ = std::move(merged);
    }
    if (install_ == Install::unknown) install_ = installed ? Install::delivered : Install::waitingForGame;
    if (install_ != Install::waitingForGame || pendingAttribution_) return;
    // The first attribution of the installation waits here until the game can hear it.
    pendingAttribution_ = data.value_or(Value());
  }
  deliverPendingAttribution();
}

void ZorvanAnalytics::deliverPendingAttribution() {
  {
    std::lock_guard lock(stateMutex_);
    if (install_ != Install::waitingForGame || !pendingAttribution_) return;
  }
  auto game = gameDelegate();
  if (!game) return;
  Value data;
  {
    std::lock_guard lock(stateMutex_);
    if (install_ != Install::waitingForGame || !pendingAttribution_) return;
    install_ = Install::delivering;
    data = std::move(*pendingAttribution_);
    pendingAttribution_.reset();
  }
  trackEvent("install");
  game->zorvanOnGetAnalyticsWithConversionData(data);
  // Only now: a process that ends before the game heard it delivers it at the next launch.
  storageData_->saveBool(true, kInstalledKey);
  std::lock_guard lock(stateMutex_);
  install_ = Install::delivered;
}

void ZorvanAnalytics::idfaManagerChangedIDFA(const Value& values, const std::optional<Error>& error) {
  if (error) {
    logger_->verboseError("didn't get IDFA", error);
    return;
  }
  changeEventProperties([&](Value& properties) { mergeKeepingExisting(properties, values); });
}

void ZorvanAnalytics::enqueue(Job job) {
  bool startDrain = false;
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(job));
    startDrain = !draining_;
    draining_ = true;
  }
  if (!startDrain) return;
  // The drain keeps this object alive until the queue is empty.
  executor_.post([self = shared_from_this()] { self->drain(); });
}

void ZorvanAnalytics::drain() {
  for (;;) {
    Job job;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) {
        draining_ = false;
        idle_.notify_all();
        return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      process(job);
    } catch (const std::exception& e) {
      logger_->verboseError(std::string("analytics event ") + job.name + " not sent: " + e.what(), std::nullopt);
    }
  }
}

bool ZorvanAnalytics::waitUntilIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(queueMutex_);
  return idle_.wait_for(lock, timeout, [this] { return !draining_ && queue_.empty(); });
}

void ZorvanAnalytics::process(const Job& job) {
  Value properties = *job.base;
  if (job.values) mergeKeepingExisting(properties, *job.values);
  if (job.consent && connectionManager_->internetConnected()) {
    flush();
    send(job.name, properties);
  } else {
    buffer()->addValue(properties, job.name);
  }
  deliverPendingAttribution();
}

void ZorvanAnalytics::flush() {
  auto buffered = buffer()->getValues();
  if (!buffered) return;
  for (const auto& [name, properties] : buffered->items()) send(name, properties);
  if (eulaAccepted_.load()) giveFirebaseTheDeviceId();
  buffer()->clear();
}

void ZorvanAnalytics::giveFirebaseTheDeviceId() {
  auto firebase = analyticsFirebase();
  if (auto id = deviceId()) firebase->setDeviceId(*id);
  firebase->setAdid("");
}

void ZorvanAnalytics::send(const std::string& name, const Value& properties) {
  analyticsFirebase()->logEvent(name, properties);
  const Value shared = withoutReceipt(properties);
  adjust()->trackEvent(name, shared);
  tikTok()->trackEvent(name, shared);

  Value body = properties;
  body["from"] = "sdk";
  std::optional<std::string> projectId;
  {
    std::lock_guard lock(stateMutex_);
    projectId = analyticsProjectId_;
  }
  auto request = apiAnalytics_->track(projectId, deviceId(), name, adjust()->getAdid(), body);
  request->execute([logger = logger_.get()](const std::shared_ptr<ZorvanModel>&, const std::optional<Error>& error) {
    if (error) logger->verboseError("TrackEventTrackAnalytics error", error);
  });
}

}  // namespace zorvan
