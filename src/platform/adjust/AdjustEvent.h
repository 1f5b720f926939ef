#pragma once

#include <optional>
#include <string>

#include <zorvan/Value.h>
#include <utility>
#include <vector>

namespace zorvan::platform {

// One Adjust event: its token from the dashboard, and what the game adds to it.
class AdjustEvent {
 public:
  explicit AdjustEvent(std::string eventToken) : eventToken_(std::move(eventToken)) {}

  void setRevenue(double amount, std::string currency) {
    revenue_ = amount;
    currency_ = std::move(currency);
  }
  void setTransactionId(std::string transactionId) { transactionId_ = std::move(transactionId); }
  void addPartnerParameter(std::string key, std::string value) {
    partnerParameters_.emplace_back(std::move(key), std::move(value));
  }
  // When the event happened (seconds since 1970); none: when it is tracked.
  void setTrackedAt(double secondsSince1970) { trackedAt_ = secondsSince1970; }
  // What the client hands back to its delegate when the event cannot go (see AdjustClient).
  void setTag(Value tag) { tag_ = std::move(tag); }

  const std::string& eventToken() const { return eventToken_; }
  const std::optional<double>& revenue() const { return revenue_; }
  const std::string& currency() const { return currency_; }
  const std::optional<std::string>& transactionId() const { return transactionId_; }
  const std::vector<std::pair<std::string, std::string>>& partnerParameters() const { return partnerParameters_; }
  const std::optional<double>& trackedAt() const { return trackedAt_; }
  const Value& tag() const { return tag_; }

 private:
  std::string eventToken_;
  std::optional<double> revenue_;
  std::string currency_;
  std::optional<std::string> transactionId_;
  std::vector<std::pair<std::string, std::string>> partnerParameters_;
  std::optional<double> trackedAt_;
  Value tag_;
};

}  // namespace zorvan::platform
