/*
 * Builds account requests by joining a path to url() and adding a method, an optional body, an
 * access token and a new model object of the type that fits the call. Each call makes a separate
 * request that shares the one connection, and none is run here.
 */
#include "network/api/ZorvanApiAuth.h"

#include <zorvan/ZorvanModelAccount.h>
#include <zorvan/ZorvanModelEmpty.h>
#include <zorvan/ZorvanModelFlashToken.h>
#include <zorvan/ZorvanModelToken.h>

#include "core/settings/ServiceAddresses.h"

namespace zorvan {

ZorvanApiAuth::ZorvanApiAuth(std::shared_ptr<ZorvanConfigProtocol> config,
                             std::shared_ptr<ZorvanHttpConnectionProtocol> connection)
    : config_(std::move(config)), connection_(std::move(connection)) {}

// Callers append their paths without a separator, so the address has to end in a slash. The
// configuration is used without a null check and must be present.
std::string ZorvanApiAuth::url() const {
  // Only the one address: every request asks for it.
  return serviceAddress(config_->isDevMode() ? &ServiceAddresses::accountDev : &ServiceAddresses::accountProd);
}

// A guest has no token yet, so the token argument is empty and the two ids in the body say who
// signs in.
std::shared_ptr<ZorvanRequest> ZorvanApiAuth::signIn(const std::string& clientId, const std::string& deviceId) {
  Value parameters{{"device_id", deviceId}, {"client_id", clientId}, {"grant_type", "device"}};
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelToken>(), connection_, url() + "auth/signin",
                                         std::move(parameters), "POST", std::nullopt);
}

std::shared_ptr<ZorvanRequest> ZorvanApiAuth::logout(const ZorvanToken& token) {
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelEmpty>(), connection_, url() + "auth/logout",
                                         std::nullopt, "DELETE", token.accessToken());
}

// No token and a token without access text give the request the same empty value.
std::shared_ptr<ZorvanRequest> ZorvanApiAuth::getAccount(const std::optional<ZorvanToken>& token) {
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelAccount>(), connection_, url() + "auth/user_game",
                                         std::nullopt, "GET", token ? token->accessToken() : std::nullopt);
}

std::shared_ptr<ZorvanRequest> ZorvanApiAuth::flashToken(const std::string& accessToken) {
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelFlashToken>(), connection_,
                                         url() + "auth/mobile_flash", std::nullopt, "POST", accessToken);
}

// The model, body and method are all left empty here; the file path goes in the extra last
// argument, which the other calls omit.
std::shared_ptr<ZorvanRequest> ZorvanApiAuth::mobileLog(const std::string& filePath,
                                                        const std::optional<ZorvanToken>& token) {
  return std::make_shared<ZorvanRequest>(nullptr, connection_, url() + "mobile_log", std::nullopt, std::nullopt,
                                         token ? token->accessToken() : std::nullopt, filePath);
}

// The path is the one getAccount() uses; the DELETE method and the client id in the body set this
// request apart.
std::shared_ptr<ZorvanRequest> ZorvanApiAuth::deleteAccount(const std::string& clientId, const ZorvanToken& token) {
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelEmpty>(), connection_, url() + "auth/user_game",
                                         Value{{"client_id", clientId}}, "DELETE", token.accessToken());
}

// Only the "/unbind" ending separates this address from that of deleteAccount(), which uses the
// same method.
std::shared_ptr<ZorvanRequest> ZorvanApiAuth::deleteProgresses(const ZorvanToken& token) {
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelEmpty>(), connection_,
                                         url() + "auth/user_game/unbind", std::nullopt, "DELETE", token.accessToken());
}

}  // namespace zorvan
