#include "commerce/xsolla/ZorvanXsollaBilling.h"

#include <zorvan/ZorvanDelegate.h>

#include "core/delegate/GameDelegate.h"
#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {
constexpr const char* kService = "ZorvanXsollaBilling";
}

void ZorvanXsollaBilling::openPayStation(const std::string&) { StandInJournal::record(kService, "openPayStation"); }

void ZorvanXsollaBilling::purchase(const std::string& serverId, const std::string& productId) {
  StandInJournal::record(kService, "purchase", serverId + " " + productId);
  // Nobody is ever signed in while the sign-in service is a stand-in.
  logger_->verboseError("xsolla userGameId is nil", std::nullopt);
}

void ZorvanXsollaBilling::purchaseFailed(const std::optional<Error>& error) {
  const Error reported = error.value_or(Error::make(2));
  StandInJournal::record(kService, "purchaseFailed", std::to_string(reported.code()));
  logger_->verboseError("xsolla ", reported);
  if (auto game = gameDelegate()) game->zorvanOnPurchaseXsollaResult(std::nullopt, reported);
}

}  // namespace zorvan
