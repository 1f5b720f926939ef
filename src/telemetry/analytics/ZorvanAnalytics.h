#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <zorvan/Value.h>

#include "core/container/Lazy.h"
#include "telemetry/analytics/ZorvanAdjustProtocol.h"
#include "telemetry/analytics/ZorvanAnalyticsBufferProtocol.h"
#include "telemetry/analytics/ZorvanAnalyticsFirebaseProtocol.h"
#include "telemetry/analytics/ZorvanTiktokProtocol.h"
#include "telemetry/consent/ZorvanIDFAManagerProtocol.h"

namespace zorvan {

class ZorvanProduct;
class ZorvanPurchase;

// The single entry for analytics events of the whole library.
// Stand-in until the analytics work: it starts the tracking-consent check as the real service
// does, keeps the consent flag, and only records events (in the stand-in journal) instead of
// sending them to the sinks.
class ZorvanAnalytics : public ZorvanIDFAManagerDelegate, public std::enable_shared_from_this<ZorvanAnalytics> {
 public:
  using ConversionCallback = std::function<void(const std::optional<Value>& data)>;

  // Called once by the launch hook with the consent flag.
  virtual void initialize(bool eulaAccepted, ConversionCallback onConversionData);
  virtual void setUserGameId(std::int64_t userGameId);
  virtual void trackEvent(const std::string& name, const std::optional<Value>& values = std::nullopt);
  virtual void commerceEvents(const std::shared_ptr<ZorvanProduct>& product,
                              const std::shared_ptr<ZorvanPurchase>& purchase, const std::optional<Value>& values);
  virtual void conversionData(const std::optional<Value>& data);
  void idfaManagerChangedIDFA(const Value& values, const std::optional<Error>& error) override;

  // The consent flag; the router sets it when the player accepts the licence agreement.
  bool eulaAccepted() const { return eulaAccepted_.load(); }
  void setEulaAccepted(bool accepted) { eulaAccepted_.store(accepted); }

  std::shared_ptr<ZorvanIDFAManagerProtocol> idfaManager() const { return idfaManager_.get(); }
  std::shared_ptr<ZorvanAdjustProtocol> adjust() const { return adjust_.get(); }
  std::shared_ptr<ZorvanTiktokProtocol> tikTok() const { return tikTok_.get(); }
  std::shared_ptr<ZorvanAnalyticsFirebaseProtocol> analyticsFirebase() const { return analyticsFirebase_.get(); }
  std::shared_ptr<ZorvanAnalyticsBufferProtocol> buffer() const { return buffer_.get(); }

 private:
  std::atomic<bool> eulaAccepted_{false};
  Lazy<ZorvanIDFAManagerProtocol> idfaManager_;
  Lazy<ZorvanAdjustProtocol> adjust_;
  Lazy<ZorvanTiktokProtocol> tikTok_;
  Lazy<ZorvanAnalyticsFirebaseProtocol> analyticsFirebase_;
  Lazy<ZorvanAnalyticsBufferProtocol> buffer_;
};

}  // namespace zorvan
