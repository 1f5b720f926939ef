/*
 * Carries a player's identifiers, name, photo address and guest flag as a plain value that can be
 * copied and compared. It starts from defaults or from a parsed account model, and its setters
 * store what they are given without checks or locking.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorvan {

class ZorvanModelAccount;

// The signed-in player's account as the game sees it.
class ZorvanAccountData {
 public:
  ZorvanAccountData() = default;
  // Copies the account service's answer; the guest flag is the model's own.
  explicit ZorvanAccountData(const ZorvanModelAccount& model);

  std::int64_t userGameId() const { return userGameId_; }
  void setUserGameId(std::int64_t value) { userGameId_ = value; }
  std::int64_t portalId() const { return portalId_; }
  void setPortalId(std::int64_t value) { portalId_ = value; }
  const std::optional<std::string>& displayName() const { return displayName_; }
  void setDisplayName(std::optional<std::string> value) { displayName_ = std::move(value); }
  const std::optional<std::string>& photoUrl() const { return photoUrl_; }
  void setPhotoUrl(std::optional<std::string> value) { photoUrl_ = std::move(value); }
  bool isGuest() const { return isGuest_; }
  void setIsGuest(bool value) { isGuest_ = value; }

  bool operator==(const ZorvanAccountData&) const = default;

 private:
  std::int64_t userGameId_ = 0;
  std::int64_t portalId_ = 0;
  // Starts present but empty, unlike the photo address, which starts absent. Testing for presence
  // alone doesn't show that a name exists, and equality tells the two states apart.
  std::optional<std::string> displayName_ = std::string();
  std::optional<std::string> photoUrl_;
  bool isGuest_ = false;
};

}  // namespace zorvan
