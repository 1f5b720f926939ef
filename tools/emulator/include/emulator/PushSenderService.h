#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulator/EventHub.h"
#include "emulator/Service.h"

namespace zorvan::emulator {

// The push sender ("<base>/push/"): an installation registers (POST register {"installation"})
// and gets its registration token, the same one each time; a client keeps GET events?token=...
// open as an event stream and hears each message as "message" {"kind", "payload", "opened", "id"}.
// A message sent while its client is not connected is held and delivered when it connects next
// (a held notification as opened by the player, as at a launch from it). GET permission answers
// the notification-permission prompt ({"granted"} or {"error"}), as a test sets it (granted).
class PushSenderService final : public Service {
 public:
  enum class Kind { data, notification };

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  void serving(bool on) override;

  // Sends a message to the token's device; "gcm.message_id" is added to the payload unless it
  // has one. Answers the message id, or none for an unknown token.
  std::optional<std::string> send(const std::string& token, Json payload, Kind kind = Kind::data);
  // The registration tokens issued so far, in order.
  std::vector<std::string> tokens() const;
  bool connected(const std::string& token) const;
  int registrationCount() const;

  void setPermission(bool granted);
  // The prompt fails with this description (none: answers again).
  void setPermissionError(std::optional<std::string> description);
  int permissionPrompts() const;

 private:
  Response registration(const Request& request);
  Response stream(const Request& request);
  static std::string messageEvent(const std::string& id, const Json& payload, Kind kind, bool opened);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> tokenByInstallation_;
  std::vector<std::string> tokens_;
  std::map<std::string, std::vector<std::string>> held_;  // token -> waiting events
  int registrations_ = 0;
  long long nextMessageId_ = 1700000000000001;
  bool granted_ = true;
  std::optional<std::string> permissionError_;
  int prompts_ = 0;
  EventHub hub_;
};

}  // namespace zorvan::emulator
