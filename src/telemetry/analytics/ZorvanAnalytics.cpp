/*
 * Fans the game's events out to Firebase, Adjust, TikTok and the SDK's own analytics service.
 * trackEvent() only stamps an event and queues it; the hand-off's thread runs consume() and
 * process(), which send it or put it in the buffer until there is consent and a connection. Events
 * that Adjust gives back return through the same queue. Attribution comes in through
 * conversionData(), joins the base properties and is delivered to the game once per installation.
 * initialize() must come first, on an object owned by a shared_ptr: until it has set the base
 * properties, trackEvent() ignores events.
 */
#include "telemetry/analytics/ZorvanAnalytics.h"

#include <algorithm>

#include <zorvan/ZorvanDelegate.h>
#include <zorvan/ZorvanProduct.h>
#include <zorvan/ZorvanPurchase.h>
#include <zorvan/ZorvanVersion.h>

#include "core/delegate/GameDelegate.h"
#include "core/device/Device.h"
#include "platform/application/Application.h"
#include "platform/runtime/Clock.h"
#include "platform/store/StoreTypes.h"
#include "platform/text/CurrencyFormat.h"
#include "telemetry/analytics/PropertyListValues.h"
#include "telemetry/analytics/ReceiptFilter.h"

namespace zorvan {

namespace {

constexpr const char* kInstalledKey = "analytics_installed";
// process() stores this name with a buffered event and send() compares it, so events buffered
// under a different text would not be sent.
constexpr const char* kAdjustSink = "adjust";

// The fan-out looks for events every few milliseconds for half a second after its last one before
// its thread sleeps: a game tracking steadily never pays for waking it.
constexpr HandOffLimits kHandOffLimits{ZorvanAnalytics::kMaxQueuedEvents, std::chrono::milliseconds(5),
                                       std::chrono::milliseconds(500)};

}  // namespace

ZorvanAnalytics::ZorvanAnalytics() : handOff_("zorvan.analytics", kHandOffLimits) {}

// Stops the thread before the members go, since consume() still uses them for the events that are
// left.
ZorvanAnalytics::~ZorvanAnalytics() { handOff_.stop(); }

void ZorvanAnalytics::initialize(bool eulaAccepted, ConversionCallback onConversionData) {
  // Holds the fan-out alive through each batch; while its owner waits in stop() for what is left,
  // there is nothing to hold and `this` is still whole.
  handOff_.start([this, weakSelf = weak_from_this()](std::vector<Job>& jobs, std::uint64_t refused) {
    // The result may be null during destruction, so consume() is called on `this` and not through
    // self.
    const auto self = weakSelf.lock();
    consume(jobs, refused);
  });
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
    // From here on trackEvent() accepts events. The value behind the pointer is const and is never
    // edited in place, so queued jobs can share it.
    eventProperties_ = std::make_shared<const Value>(std::move(base));
  }
  // Comes after the base properties are set, because changeEventProperties() ignores a change that
  // arrives while there are none.
  idfaManager()->initialize(shared_from_this());

  auto projectId = jsonConfig_->getString("ZorvanAnalyticsProjectId");
  {
    std::lock_guard lock(projectMutex_);
    // An empty project id is treated like a missing one.
    analyticsProjectId_ = projectId && !projectId->empty() ? projectId : std::nullopt;
  }
  if (eulaAccepted) giveFirebaseTheDeviceId();

  // Set before Adjust is initialized, as ZorvanAdjust drops returned events while it has no
  // handler. The weak pointer keeps the handler from holding this object alive.
  adjust()->setNotSentHandler([weakSelf = weak_from_this()](const std::string& name, const Value& values,
                                                             std::optional<double> trackedAt) {
    if (auto self = weakSelf.lock()) self->keepForAdjust(name, values, trackedAt);
  });
  adjust()->initialize([weakSelf = weak_from_this()](const std::optional<Value>& attribution) {
    if (auto self = weakSelf.lock()) self->conversionData(attribution);
  });
  tikTok()->initialize();
}

// Events already queued keep the base they were tracked with; only later ones carry the new
// user_id.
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

// Copies the properties, changes the copy and swaps the pointer, so jobs holding the old one are
// not disturbed. `change` runs under stateMutex_ and must not call anything that locks it, such as
// trackEvent() or eventProperties().
void ZorvanAnalytics::changeEventProperties(const std::function<void(Value&)>& change) {
  std::lock_guard lock(stateMutex_);
  if (!eventProperties_) return;
  auto changed = std::make_shared<Value>(*eventProperties_);
  change(*changed);
  eventProperties_ = std::move(changed);
}

// Runs on the caller's thread and stays cheap: under the lock it copies just a pointer, and the
// merge of base and values is left to process().
void ZorvanAnalytics::trackEvent(const std::string& name, const std::optional<Value>& values) {
  Job job;
  {
    std::lock_guard lock(stateMutex_);
    if (!eventProperties_) return;
    job.base = eventProperties_;
  }
  job.values = values;
  job.name = name;
  // Time and consent are taken now, not at sending. An event tracked without consent is buffered
  // even if consent comes while it is queued.
  job.trackedAt = platform::clock()->secondsSince1970();
  job.consent = eulaAccepted_.load();
  handOff_.push(std::move(job));
}

// Takes an event Adjust gave back. Its values already include the base properties, so they travel
// as the job's base and process() merges nothing into them.
void ZorvanAnalytics::keepForAdjust(const std::string& name, const Value& values, std::optional<double> trackedAt) {
  // Through the fan-out's thread, so that it never lands between a flush's read and its clear.
  Job job;
  job.name = name;
  job.base = std::make_shared<const Value>(values);
  job.trackedAt = trackedAt.value_or(platform::clock()->secondsSince1970());
  // Marks the event so that a later flush sends it to Adjust alone; the other sinks had it the
  // first time.
  job.only = kAdjustSink;
  handOff_.push(std::move(job));
}

void ZorvanAnalytics::applicationWillEnterForeground() {
  if (eulaAccepted_.load()) adjust()->applicationWillEnterForeground();
}

void ZorvanAnalytics::commerceEvents(const std::shared_ptr<ZorvanProduct>& product,
                                     const std::shared_ptr<ZorvanPurchase>& purchase, const std::optional<Value>& values) {
  auto transaction = purchase ? purchase->appStoreTransaction() : nullptr;
  auto storeProduct = product ? product->appStoreProduct() : nullptr;
  auto transactionId = purchase ? purchase->transactionId() : std::nullopt;
  // Parts that are missing become empty texts. The price is a text as well, which
  // purchaseRevenue() parses for Adjust, and a transaction id 1001 becomes "1001".
  Value commerce{
      {"af_receipt_id", transaction ? transaction->transactionIdentifier.value_or("") : ""},
      {"af_order_id", transactionId ? std::to_string(*transactionId) : ""},
      {"af_content_id", storeProduct ? storeProduct->productIdentifier : ""},
      {"af_revenue", storeProduct ? storeProduct->price : ""},
      {"af_currency", storeProduct ? platform::currencyCode(storeProduct->priceLocale) : ""},
  };
  // The caller's values can add keys, such as the receipt, but can't replace the five set above.
  if (values) mergeKeepingExisting(commerce, *values);
  trackEvent("sdk_purchase", commerce);
}

// Adds the attribution to the base properties of later events and, if the game has not yet had one
// in this installation, keeps it for delivery.
void ZorvanAnalytics::conversionData(const std::optional<Value>& data) {
  const bool installed = storageData_->loadBool(kInstalledKey);
  if (data) {
    changeEventProperties([&](Value& properties) {
      if (!properties.empty()) mergeKeepingExisting(properties, *data);
    });
  }
  {
    std::lock_guard lock(stateMutex_);
    // Decided once, by the first attribution of this run: a stored mark means the game was told in
    // an earlier run.
    if (install_ == Install::unknown) install_ = installed ? Install::delivered : Install::waitingForGame;
    // A second attribution arriving while one waits doesn't replace it.
    if (install_ != Install::waitingForGame || pendingAttribution_) return;
    // The first attribution of the installation waits here until the game can hear it.
    pendingAttribution_ = data.value_or(Value());
    attributionWaiting_.store(true);
  }
  deliverPendingAttribution();
}

// Called for a new attribution and again after each newly tracked event is processed, so a game
// delegate that was not there at first is served with a later event.
void ZorvanAnalytics::deliverPendingAttribution() {
  // Spares the usual call the lock, since this runs for nearly every job.
  if (!attributionWaiting_.load()) return;
  {
    std::lock_guard lock(stateMutex_);
    if (install_ != Install::waitingForGame || !pendingAttribution_) return;
  }
  // Asked for outside the lock; with no delegate the attribution simply goes on waiting.
  auto game = gameDelegate();
  if (!game) return;
  Value data;
  {
    std::lock_guard lock(stateMutex_);
    // Checked again because another thread may have taken the attribution between the two locks.
    // Moving to `delivering` here lets just one of them go on.
    if (install_ != Install::waitingForGame || !pendingAttribution_) return;
    install_ = Install::delivering;
    data = std::move(*pendingAttribution_);
    pendingAttribution_.reset();
    attributionWaiting_.store(false);
  }
  // The lock is released by now: trackEvent() takes stateMutex_ itself, and the game may call back
  // into this object.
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

// Runs on the hand-off's thread with one batch. `refused` counts the events the full queue turned
// away.
void ZorvanAnalytics::consume(std::vector<Job>& jobs, std::uint64_t refused) {
  if (refused > 0) {
    logger_->verboseError(
        std::to_string(refused) + " analytics events were dropped: they came faster than they could be sent",
        std::nullopt);
  }
  for (const auto& job : jobs) {
    // Caught for each job, so one failing event doesn't take the rest of the batch with it.
    try {
      process(job);
    } catch (const std::exception& e) {
      logger_->verboseError(std::string("analytics event ") + job.name + " not sent: " + e.what(), std::nullopt);
    }
  }
}

bool ZorvanAnalytics::waitUntilIdle(std::chrono::milliseconds timeout) { return handOff_.waitUntilIdle(timeout); }

// Empties the queue into the buffer and tells whether that was done in time. It waits twice: once
// for the queued events, then for those Adjust gives back.
bool ZorvanAnalytics::keepQueuedEventsForNextLaunch(std::chrono::milliseconds timeout) {
  // Set before the first wait, so that process() buffers what is still queued instead of sending
  // it.
  ending_.store(true);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  handOff_.waitUntilIdle(timeout);
  // What the fan-out handed Adjust may wait for its session: it comes back through the fan-out.
  adjust()->handBackWaitingEvents();
  // Both waits share one timeout: of 2000 ms, a first part that took 1500 leaves 500. If nothing
  // is left, the second wait gets 0 rather than a negative time.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return handOff_.waitUntilIdle(std::max(left, std::chrono::milliseconds(0)));
}

void ZorvanAnalytics::process(const Job& job) {
  // Events given back by Adjust go straight to the buffer, not to send(), so they wait for the
  // next flush instead of circling between Adjust and the queue.
  if (job.only) {
    buffer()->addUnsentEvent(job.name, *job.base, job.trackedAt, *job.only);
    return;
  }
  // The base wins over the event's own values: an event can't replace sdk_version or user_id once
  // they are set.
  Value properties = *job.base;
  if (job.values) mergeKeepingExisting(properties, *job.values);
  // flush() goes first, so buffered events reach the sinks before this newer one.
  if (job.consent && !ending_.load() && connectionManager_->internetConnected()) {
    flush();
    send(job.name, properties, job.trackedAt);
  } else {
    buffer()->addEvent(job.name, properties, job.trackedAt);
  }
  deliverPendingAttribution();
}

void ZorvanAnalytics::flush() {
  // The longest waiting first, each with the time it was tracked.
  for (const auto& event : buffer()->bufferedEvents()) send(event.name, event.properties, event.trackedAt, event.only);
  if (eulaAccepted_.load()) giveFirebaseTheDeviceId();
  // Cleared after the loop: if a send() throws, this line isn't reached and the events stay
  // buffered.
  buffer()->clear();
}

void ZorvanAnalytics::giveFirebaseTheDeviceId() {
  auto firebase = analyticsFirebase();
  if (auto id = deviceId()) firebase->setDeviceId(*id);
  firebase->setAdid("");
}

// With `only` set, the event goes to that one sink and skips the rest, including the SDK's own
// service; a name other than Adjust's sends nothing.
void ZorvanAnalytics::send(const std::string& name, const Value& properties, std::optional<double> trackedAt,
                           const std::optional<std::string>& only) {
  if (only) {
    if (*only == kAdjustSink) adjust()->trackEventAt(name, properties, trackedAt);
    return;
  }
  analyticsFirebase()->logTrackedEvent(name, properties, trackedAt);
  const Value shared = withoutReceipt(properties);
  adjust()->trackEventAt(name, shared, trackedAt);
  tikTok()->trackEventAt(name, shared, trackedAt);

  Value body = properties;
  // Assigned after the copy, so it replaces a "from" the event may have brought, unlike the merges
  // above.
  body["from"] = "sdk";
  std::optional<std::string> projectId;
  {
    std::lock_guard lock(projectMutex_);
    // Copied under its own lock, so the request is built without holding it.
    projectId = analyticsProjectId_;
  }
  auto request = apiAnalytics_->track(projectId, deviceId(), name, adjust()->getAdid(), body);
  request->execute([logger = logger_.get()](const std::shared_ptr<ZorvanModel>&, const std::optional<Error>& error) {
    if (error) logger->verboseError("TrackEventTrackAnalytics error", error);
  });
}

}  // namespace zorvan
