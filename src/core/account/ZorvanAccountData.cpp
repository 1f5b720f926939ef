/*
 * Builds the account data from five fields of a ZorvanModelAccount, each read through its getter
 * without further checks.
 */
#include <zorvan/ZorvanAccountData.h>

#include <zorvan/ZorvanModelAccount.h>

namespace zorvan {

ZorvanAccountData::ZorvanAccountData(const ZorvanModelAccount& model)
    : userGameId_(model.userGameId()),
      portalId_(model.portalId()),
      displayName_(model.displayName()),
      photoUrl_(model.photoUrl()),
      isGuest_(model.isGuest()) {}

}  // namespace zorvan
