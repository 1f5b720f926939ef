/*
 * Builds the POST request for one analytics event. track() merges the event's own fields, the
 * identifiers that are present and the caller's properties into one flat body, with the time taken
 * from the platform clock. The request is returned without being run.
 */
#include "network/api/ZorvanApiAnalytics.h"

#include <charconv>
#include <cmath>

#include <zorvan/ZorvanModelEmpty.h>
#include <zorvan/ZorvanRequest.h>

#include "core/settings/ServiceAddresses.h"
#include "platform/runtime/Clock.h"

namespace zorvan {

ZorvanApiAnalytics::ZorvanApiAnalytics(std::shared_ptr<ZorvanHttpConnectionProtocol> connection)
    : connection_(std::move(connection)) {}

std::string ZorvanApiAnalytics::getUrl() { return serviceAddresses().monitoring; }

std::string ZorvanApiAnalytics::eventTimeText(double secondsSince1970) {
  if (!std::isfinite(secondsSince1970)) return "0.0";
  // Fixed notation writes out every place: the largest double takes 309 digits and the smallest
  // positive one 326 characters, so 400 leaves room for a sign.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, secondsSince1970, std::chars_format::fixed);
  if (ec != std::errc()) return "0.0";
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::shared_ptr<ZorvanRequestProtocol> ZorvanApiAnalytics::track(const std::optional<std::string>& projectId,
                                                                 const std::optional<std::string>& deviceId,
                                                                 const std::string& eventType,
                                                                 const std::optional<std::string>& adjAdid,
                                                                 const Value& properties) {
  Value body{{"type", "events"},
             {"event_type", eventType},
             {"event_time", eventTimeText(platform::clock()->secondsSince1970())}};
  // An absent identifier leaves its key out of the body instead of sending null.
  if (deviceId) body["device_id"] = *deviceId;
  if (projectId) body["project_id"] = *projectId;
  if (adjAdid) body["adjust_id"] = *adjAdid;
  // Properties are copied last, so one named "event_type" replaces the value set above.
  if (properties.is_object()) {
    for (const auto& [key, value] : properties.items()) body[key] = value;
  }
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelEmpty>(), connection_, getUrl() + "events",
                                         std::move(body), "POST", std::nullopt);
}

}  // namespace zorvan
