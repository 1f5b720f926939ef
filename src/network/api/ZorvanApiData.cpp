/*
 * Builds ZorvanRequest objects for two services, pairing each with the model that will take its
 * answer. A social-friends request joins the portal address with a fixed path and carries its
 * inputs as parameters, while a geo-IP request takes its whole address from the settings and has
 * no parameters. Both hand the request the connection to use and return it to the caller without
 * calling that connection themselves.
 */
#include "network/api/ZorvanApiData.h"

#include <zorvan/ZorvanModelLocale.h>
#include <zorvan/ZorvanModelSocialFriends.h>

#include "core/settings/ServiceAddresses.h"

namespace zorvan {

ZorvanApiData::ZorvanApiData(std::shared_ptr<ZorvanConfigProtocol> config,
                             std::shared_ptr<ZorvanHttpConnectionProtocol> connection)
    : config_(std::move(config)), connection_(std::move(connection)) {}

// The mode is asked anew on each call, so a request keeps the address that was current when it was
// built.
std::string ZorvanApiData::url() {
  // Only the one address: every request asks for it.
  return serviceAddress(config_->isDevMode() ? &ServiceAddresses::portalDev : &ServiceAddresses::portalProd);
}

// The keys are sent whatever the caller leaves out: an absent input becomes "-" instead of being
// dropped.
std::shared_ptr<ZorvanRequest> ZorvanApiData::socialFriends(const std::optional<ZorvanToken>& token,
                                                            const std::optional<std::string>& provider,
                                                            const std::optional<std::string>& clientId,
                                                            const std::optional<Value>& ids) {
  // Two cases end up empty here, no token at all and a token without an access token, and both are
  // sent as "-".
  const std::optional<std::string> accessToken = token ? token->accessToken() : std::nullopt;
  Value parameters{{"access_token", accessToken.value_or("-")},
                   {"game_id", clientId.value_or("-")},
                   {"platform", provider.value_or("-")},
                   {"ids", ids ? *ids : Value::array({"-"})}};
  // The path has no leading slash, so url() has to end with one. The last argument, the request's
  // token, stays empty because the access token already travels among the parameters.
  return std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelSocialFriends>(), connection_.get(),
                                         url() + "users/social-friends/", std::move(parameters), "GET", std::nullopt);
}

std::shared_ptr<ZorvanRequest> ZorvanApiData::geoip() {
  return request(serviceAddresses().geoip, std::nullopt, std::nullopt, "GET", std::make_shared<ZorvanModelLocale>(),
                 connection_.get());
}

// Takes its arguments in another order than ZorvanRequest's constructor, which wants the model and
// connection first and the token last.
std::shared_ptr<ZorvanRequest> ZorvanApiData::request(std::string address, std::optional<std::string> token,
                                                      std::optional<Value> parameters, std::string method,
                                                      std::shared_ptr<ZorvanModel> model,
                                                      std::shared_ptr<ZorvanHttpConnectionProtocol> connection) {
  return std::make_shared<ZorvanRequest>(std::move(model), std::move(connection), std::move(address),
                                         std::move(parameters), std::move(method), std::move(token));
}

}  // namespace zorvan
