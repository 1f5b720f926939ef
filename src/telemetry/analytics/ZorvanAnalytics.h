#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <zorvan/Value.h>
#include <zorvan/ZorvanApiAnalyticsProtocol.h>
#include <zorvan/ZorvanConnectionManagerProtocol.h>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/handoff/HandOffQueue.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "telemetry/analytics/ZorvanAdjustProtocol.h"
#include "telemetry/analytics/ZorvanAnalyticsBufferProtocol.h"
#include "telemetry/analytics/ZorvanAnalyticsFirebaseProtocol.h"
#include "telemetry/analytics/ZorvanTiktokProtocol.h"
#include "telemetry/consent/ZorvanIDFAManagerProtocol.h"

namespace zorvan {

class ZorvanProduct;
class ZorvanPurchase;

// The single entry for analytics events of the whole library. The caller's thread only queues an
// event with the base properties of the moment; one event at a time, in order, on the fan-out's own
// thread (which yields to the game's), it is merged into them and goes to the four sinks (Firebase
// Analytics, Adjust, TikTok, the monitoring service) when consent is given and the network is up,
// or else into the offline buffer, which is sent first with the next event that goes out. Events
// that find the hand-off to that thread full (a burst far beyond what the sinks take) are dropped,
// counted and reported in one log line once the burst is over.
class ZorvanAnalytics : public ZorvanIDFAManagerDelegate, public std::enable_shared_from_this<ZorvanAnalytics> {
 public:
  using ConversionCallback = std::function<void(const std::optional<Value>& data)>;

  // Events waiting for the fan-out's thread, at most.
  static constexpr std::size_t kMaxQueuedEvents = 4096;

  ZorvanAnalytics();
  // Hands on what was tracked before it ends the fan-out's thread.
  ~ZorvanAnalytics() override;

  // Called once by the launch hook with the consent flag.
  virtual void initialize(bool eulaAccepted, ConversionCallback onConversionData);
  virtual void setUserGameId(std::int64_t userGameId);
  // Any thread; never waits for the disk or the network. Dropped before initialize.
  virtual void trackEvent(const std::string& name, const std::optional<Value>& values = std::nullopt);
  virtual void commerceEvents(const std::shared_ptr<ZorvanProduct>& product,
                              const std::shared_ptr<ZorvanPurchase>& purchase, const std::optional<Value>& values);
  // Adjust's attribution: merged into the base properties; the first one of the installation goes
  // to the game (with the "install" event) once the game has set its delegate.
  virtual void conversionData(const std::optional<Value>& data);
  void idfaManagerChangedIDFA(const Value& values, const std::optional<Error>& error) override;
  // The game came back from the background (Adjust counts a session then).
  virtual void applicationWillEnterForeground();

  // The consent flag; the router sets it when the player accepts the licence agreement.
  bool eulaAccepted() const { return eulaAccepted_.load(); }
  void setEulaAccepted(bool accepted) { eulaAccepted_.store(accepted); }

  // The base properties; none before initialize.
  std::optional<Value> eventProperties() const;
  // Waits until every event tracked so far went to the sinks or the buffer (tests, benchmarks,
  // the game's exit). False when the time ran out first.
  bool waitUntilIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The process is ending: every event still waiting for the fan-out, and every later one, goes
  // to the buffer instead of the network (a send would not outlive the process), and this waits
  // until they are handed over, at most the timeout. The game's termination hook calls it.
  bool keepQueuedEventsForNextLaunch(std::chrono::milliseconds timeout);

  std::shared_ptr<ZorvanIDFAManagerProtocol> idfaManager() const { return idfaManager_.get(); }
  std::shared_ptr<ZorvanAdjustProtocol> adjust() const { return adjust_.get(); }
  std::shared_ptr<ZorvanTiktokProtocol> tikTok() const { return tikTok_.get(); }
  std::shared_ptr<ZorvanAnalyticsFirebaseProtocol> analyticsFirebase() const { return analyticsFirebase_.get(); }
  std::shared_ptr<ZorvanAnalyticsBufferProtocol> buffer() const { return buffer_.get(); }

 private:
  struct Job {
    std::string name;
    std::shared_ptr<const Value> base;  // the base properties when the event was tracked
    std::optional<Value> values;
    double trackedAt = 0;  // seconds since 1970
    bool consent = false;
    // Handed back by that sink, which alone did not take it: it goes to the buffer for that sink.
    std::optional<std::string> only;
  };

  void consume(std::vector<Job>& jobs, std::uint64_t refused);
  void process(const Job& job);
  // Replaces the base properties by a changed copy (events already queued keep theirs).
  void changeEventProperties(const std::function<void(Value&)>& change);
  void flush();
  void send(const std::string& name, const Value& properties, std::optional<double> trackedAt,
            const std::optional<std::string>& only = std::nullopt);
  void keepForAdjust(const std::string& name, const Value& values, std::optional<double> trackedAt);
  void giveFirebaseTheDeviceId();
  void deliverPendingAttribution();

  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  Lazy<ZorvanStorageDataProtocol> storageData_;
  Lazy<ZorvanAdjustProtocol> adjust_;
  Lazy<ZorvanApiAnalyticsProtocol> apiAnalytics_;
  Lazy<ZorvanAnalyticsFirebaseProtocol> analyticsFirebase_;
  Lazy<ZorvanLoggerProtocol> logger_;
  Lazy<ZorvanAnalyticsBufferProtocol> buffer_;
  Lazy<ZorvanIDFAManagerProtocol> idfaManager_;
  Lazy<ZorvanConnectionManagerProtocol> connectionManager_;
  Lazy<ZorvanTiktokProtocol> tikTok_;

  std::atomic<bool> eulaAccepted_{false};
  std::atomic<bool> ending_{false};  // the process is ending: events go to the buffer
  // Set while an attribution waits for the game; spares the fan-out the state lock per event.
  std::atomic<bool> attributionWaiting_{false};

  std::mutex projectMutex_;  // guards the project id, which the fan-out reads per send
  std::optional<std::string> analyticsProjectId_;

  // Taken by every tracked event on the caller's thread; the fan-out's thread never takes it per
  // event, so the caller does not wait behind a thread of the batch class.
  mutable std::mutex stateMutex_;  // guards the fields below; never held while calling out
  std::shared_ptr<const Value> eventProperties_;  // none before initialize
  ConversionCallback onConversionData_;
  enum class Install { unknown, waitingForGame, delivering, delivered };
  Install install_ = Install::unknown;
  std::optional<Value> pendingAttribution_;

  HandOffQueue<Job> handOff_;
};

}  // namespace zorvan
