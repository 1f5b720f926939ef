#pragma once

#include <memory>
#include <string>

#include "support/facade/Timeline.h"
#include "telemetry/analytics/ZorvanTiktokProtocol.h"

namespace zorvan::testing {

// The TikTok sink as the facade reaches it: every call into the timeline as "tiktok <operation>".
class TimelineTiktok final : public ZorvanTiktokProtocol {
 public:
  explicit TimelineTiktok(std::shared_ptr<Timeline> timeline) : timeline_(std::move(timeline)) {}
  void initialize() override { timeline_->add("tiktok initialize"); }
  void trackEvent(const std::string& name, const std::optional<Value>&) override { timeline_->add("tiktok trackEvent " + name); }
  void setUserGameId(std::int64_t id) override { timeline_->add("tiktok setUserGameId " + std::to_string(id)); }
  void setDisplayName(const std::string& name) override { timeline_->add("tiktok setDisplayName " + name); }

 private:
  std::shared_ptr<Timeline> timeline_;
};

}  // namespace zorvan::testing
