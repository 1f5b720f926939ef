/*
 * Keeps a player's details as separate values that a game sets and reads back through plain
 * accessors. Nothing is checked, converted or locked, so each setter simply replaces the former
 * value and no field affects another.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <zorvan/ZorvanInternalAuthType.h>

namespace zorvan {

// An older record of the player's data, kept for games that use it; the library neither fills
// nor reads it.
class ZorvanUserData {
 public:
  // The text getters return references into this object: copy the value if it must outlive the
  // object or the next call of its setter. An empty optional means unset, which differs from an
  // empty string.
  const std::optional<std::string>& gameCenterUserName() const { return gameCenterUserName_; }
  // The argument is taken by value and moved in, so passing std::nullopt clears the field.
  void setGameCenterUserName(std::optional<std::string> value) { gameCenterUserName_ = std::move(value); }
  const std::optional<ZorvanInternalAuthType>& authType() const { return authType_; }
  void setAuthType(std::optional<ZorvanInternalAuthType> value) { authType_ = value; }
  const std::optional<std::string>& clientId() const { return clientId_; }
  void setClientId(std::optional<std::string> value) { clientId_ = std::move(value); }
  std::int64_t userId() const { return userId_; }
  void setUserId(std::int64_t value) { userId_ = value; }
  std::int64_t mobileId() const { return mobileId_; }
  void setMobileId(std::int64_t value) { mobileId_ = value; }
  const std::optional<std::string>& accountUsername() const { return accountUsername_; }
  void setAccountUsername(std::optional<std::string> value) { accountUsername_ = std::move(value); }
  const std::optional<std::string>& email() const { return email_; }
  void setEmail(std::optional<std::string> value) { email_ = std::move(value); }
  bool beelineNetworkEnabled() const { return beelineNetworkEnabled_; }
  void setBeelineNetworkEnabled(bool value) { beelineNetworkEnabled_ = value; }

 private:
  std::optional<std::string> gameCenterUserName_;
  std::optional<ZorvanInternalAuthType> authType_;
  std::optional<std::string> clientId_;
  // Both ids start at 0, so a reader cannot tell an id that was never set from one set to 0.
  std::int64_t userId_ = 0;
  std::int64_t mobileId_ = 0;
  std::optional<std::string> accountUsername_;
  std::optional<std::string> email_;
  bool beelineNetworkEnabled_ = false;
};

}  // namespace zorvan
