/*
 * Turns each call into a line of text for a callback, then passes the call on to the real fan-out.
 * The line is therefore recorded before anything the call itself causes, and on the thread that
 * made the call.
 */
#pragma once

#include <functional>
#include <string>

#include "telemetry/analytics/ZorvanAnalytics.h"

namespace zorvan::testing {

// The real analytics fan-out that also reports each call it receives as one line:
// "initialize true", "setUserGameId 42", "trackEvent <name>[ <values as JSON>]", "commerceEvents",
// "conversionData <data as JSON>".
class RecordingAnalytics : public ZorvanAnalytics {
 public:
  using Record = std::function<void(const std::string& call)>;
  // The callback must not be empty: it is called unchecked, and an empty std::function throws.
  explicit RecordingAnalytics(Record record) : record_(std::move(record)) {}

  void initialize(bool eulaAccepted, ConversionCallback onConversionData) override {
    record_(std::string("initialize ") + (eulaAccepted ? "true" : "false"));
    ZorvanAnalytics::initialize(eulaAccepted, std::move(onConversionData));
  }
  void setUserGameId(std::int64_t userGameId) override {
    record_("setUserGameId " + std::to_string(userGameId));
    ZorvanAnalytics::setUserGameId(userGameId);
  }
  void trackEvent(const std::string& name, const std::optional<Value>& values = std::nullopt) override {
    // Absent and empty values both leave the bare name, as in "trackEvent start". The replace
    // handler substitutes invalid UTF-8, where the default one would throw.
    record_("trackEvent " + (values && !values->empty() ? name + " " + values->dump(-1, ' ', false, Value::error_handler_t::replace) : name));
    ZorvanAnalytics::trackEvent(name, values);
  }
  void commerceEvents(const std::shared_ptr<ZorvanProduct>& product, const std::shared_ptr<ZorvanPurchase>& purchase,
                      const std::optional<Value>& values) override {
    record_("commerceEvents");
    ZorvanAnalytics::commerceEvents(product, purchase, values);
  }
  void conversionData(const std::optional<Value>& data) override {
    // "none" marks absent data, while an empty object is still written as {}.
    record_("conversionData " + (data ? data->dump() : std::string("none")));
    ZorvanAnalytics::conversionData(data);
  }

 private:
  Record record_;
};

}  // namespace zorvan::testing
