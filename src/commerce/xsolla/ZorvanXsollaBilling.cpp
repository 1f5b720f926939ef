#include "commerce/xsolla/ZorvanXsollaBilling.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {
constexpr const char* kService = "ZorvanXsollaBilling";
}

void ZorvanXsollaBilling::openPayStation(const std::string&) { StandInJournal::record(kService, "openPayStation"); }

void ZorvanXsollaBilling::purchase(const std::string& serverId, const std::string& productId) {
  StandInJournal::record(kService, "purchase", serverId + " " + productId);
}

void ZorvanXsollaBilling::purchaseFailed(const std::optional<Error>& error) {
  StandInJournal::record(kService, "purchaseFailed", std::to_string(error ? error->code() : 2));
}

}  // namespace zorvan
