#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/defaults/UserDefaults.h"
#include "platform/http/HttpClient.h"

namespace zorvan::platform {

// The player's decision on tracking, as the system keeps it for the application.
enum class TrackingAuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

// The system's tracking permission: the status, and the one-time prompt that decides it.
class TrackingAuthorization {
 public:
  using Completion = std::function<void(TrackingAuthorizationStatus status)>;

  virtual ~TrackingAuthorization() = default;
  virtual TrackingAuthorizationStatus status() const = 0;
  // While undetermined, asks the player; afterwards answers the decided status without asking.
  // The completion runs on another thread, never the caller's.
  virtual void requestAuthorization(Completion completion) = 0;
  // The player's change in the system's settings.
  virtual void setStatus(TrackingAuthorizationStatus status) = 0;
};

// The prompt answered without a screen: the decision is kept in the user defaults, and the
// player's answer comes from a setting (a fixed status) or from a consent service asked over HTTP
// (GET <url> answering {"status": "authorized" | "denied" | "restricted"}).
class LocalTrackingAuthorization final : public TrackingAuthorization {
 public:
  struct Prompt {
    TrackingAuthorizationStatus fixed = TrackingAuthorizationStatus::denied;  // used without a url
    std::string url;
  };
  static constexpr const char* kStatusKey = "tracking_authorization_status";

  LocalTrackingAuthorization(std::shared_ptr<UserDefaults> defaults, Prompt prompt,
                             std::shared_ptr<HttpClient> http = nullptr);
  // ZORVAN_TRACKING_ANSWER: "authorized", "denied", "restricted", or the consent service's
  // http(s) address; denied when unset.
  static Prompt promptFromEnvironment();

  TrackingAuthorizationStatus status() const override;
  void requestAuthorization(Completion completion) override;
  void setStatus(TrackingAuthorizationStatus status) override;

 private:
  const std::shared_ptr<UserDefaults> defaults_;
  const Prompt prompt_;
  const std::shared_ptr<HttpClient> http_;
};

// The status's name in the consent service's answers; none for an unknown one.
std::optional<TrackingAuthorizationStatus> trackingStatusFromName(const std::string& name);

// The process's tracking permission (the standard user defaults and the environment's prompt).
std::shared_ptr<TrackingAuthorization> trackingAuthorization();
void setTrackingAuthorization(std::shared_ptr<TrackingAuthorization> authorization);

// The advertising identifier: the installation's own UUID (upper case, made once, kept in the
// user defaults) while tracking is authorised, all zeros otherwise.
std::string advertisingIdentifier(const TrackingAuthorization& authorization, UserDefaults& defaults);
inline constexpr const char* kZeroAdvertisingIdentifier = "00000000-0000-0000-0000-000000000000";

}  // namespace zorvan::platform
