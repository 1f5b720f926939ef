#pragma once

#include <optional>
#include <string>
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

  const std::string& eventToken() const { return eventToken_; }
  const std::optional<double>& revenue() const { return revenue_; }
  const std::string& currency() const { return currency_; }
  const std::optional<std::string>& transactionId() const { return transactionId_; }
  const std::vector<std::pair<std::string, std::string>>& partnerParameters() const { return partnerParameters_; }

 private:
  std::string eventToken_;
  std::optional<double> revenue_;
  std::string currency_;
  std::optional<std::string> transactionId_;
  std::vector<std::pair<std::string, std::string>> partnerParameters_;
};

}  // namespace zorvan::platform
