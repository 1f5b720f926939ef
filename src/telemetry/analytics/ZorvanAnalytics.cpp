#include "telemetry/analytics/ZorvanAnalytics.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {

constexpr const char* kService = "ZorvanAnalytics";

void record(const std::string& operation, const std::string& detail = {}) {
  StandInJournal::record(kService, operation, detail);
}

}  // namespace

void ZorvanAnalytics::initialize(bool eulaAccepted, ConversionCallback) {
  record("initialize", eulaAccepted ? "true" : "false");
  idfaManager()->checkIDFA(eulaAccepted);
  eulaAccepted_.store(eulaAccepted);
  idfaManager()->initialize(shared_from_this());
}

void ZorvanAnalytics::setUserGameId(std::int64_t userGameId) { record("setUserGameId", std::to_string(userGameId)); }

void ZorvanAnalytics::trackEvent(const std::string& name, const std::optional<Value>& values) {
  record("trackEvent", values && !values->empty() ? name + " " + values->dump() : name);
}

void ZorvanAnalytics::commerceEvents(const std::shared_ptr<ZorvanProduct>&, const std::shared_ptr<ZorvanPurchase>&,
                                     const std::optional<Value>&) {
  record("commerceEvents");
}

void ZorvanAnalytics::conversionData(const std::optional<Value>&) { record("conversionData"); }

void ZorvanAnalytics::idfaManagerChangedIDFA(const Value& values, const std::optional<Error>& error) {
  record("idfaManagerChangedIDFA", error ? "error " + std::to_string(error->code()) : values.value("idfa", ""));
}

}  // namespace zorvan
