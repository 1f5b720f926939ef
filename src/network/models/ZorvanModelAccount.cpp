/*
 * Fills the account from values the caller already holds or from a service answer; in an answer,
 * an absent or zero portal id marks a guest.
 */
#include <zorvan/ZorvanModelAccount.h>

#include "core/json/JsonFields.h"

namespace zorvan {

void ZorvanModelAccount::setAccountData(std::int64_t userGameId, std::string displayName) {
  userGameId_ = userGameId;
  displayName_ = std::move(displayName);
  isGuest_ = false;
  portalId_ = 0;
}

bool ZorvanModelAccount::parse(const Value& dictionary) {
  portalId_ = integerField(dictionary, "portal_id").value_or(0);
  auto userGameId = integerField(dictionary, "user_game_id");
  // The portal id has already been overwritten when this fails.
  if (!userGameId) return false;
  userGameId_ = *userGameId;
  displayName_ = textField(dictionary, "display_name").value_or(std::string());
  photoUrl_ = textField(dictionary, "photo");
  isGuest_ = portalId_ == 0;
  return true;
}

}  // namespace zorvan
