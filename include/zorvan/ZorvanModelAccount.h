#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <zorvan/ZorvanModel.h>

namespace zorvan {

// The account service's answer to "auth/user_game".
class ZorvanModelAccount : public ZorvanModel {
 public:
  std::int64_t portalId() const { return portalId_; }
  void setPortalId(std::int64_t value) { portalId_ = value; }
  std::int64_t userGameId() const { return userGameId_; }
  void setUserGameId(std::int64_t value) { userGameId_ = value; }
  const std::optional<std::string>& displayName() const { return displayName_; }
  void setDisplayName(std::optional<std::string> value) { displayName_ = std::move(value); }
  const std::optional<std::string>& photoUrl() const { return photoUrl_; }
  void setPhotoUrl(std::optional<std::string> value) { photoUrl_ = std::move(value); }
  bool isGuest() const { return isGuest_; }
  void setIsGuest(bool value) { isGuest_ = value; }

  // For the game: a non-guest account with this id and name, portal id 0.
  void setAccountData(std::int64_t userGameId, std::string displayName);

  // Requires "user_game_id"; without it the parse stops there and answers false.
  bool parse(const Value& dictionary) final;

 private:
  std::int64_t portalId_ = 0;
  std::int64_t userGameId_ = 0;
  std::optional<std::string> displayName_;
  std::optional<std::string> photoUrl_;
  bool isGuest_ = false;
};

}  // namespace zorvan
