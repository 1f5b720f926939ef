/*
 * Posts a provider's token to the sign-in endpoint and turns the reply into one call of the
 * result. Nothing is returned, so the callback is the only way a caller learns the outcome.
 */
#include "auth/social/SocialTokenExchange.h"

#include <zorvan/ZorvanModelToken.h>
#include <zorvan/ZorvanRequest.h>

#include "core/device/Device.h"

namespace zorvan {

void requestSocialToken(ZorvanApiAuth& api, const std::string& provider, const std::string& providerToken,
                        const std::string& clientId, bool isBinding, ZorvanSocialAdapterProtocol::Result result) {
  Value body{{"grant_type", "social"},  {"client_id", clientId},     {"device_id", deviceId().value_or("")},
             {"provider", provider},     {"token", providerToken},   {"is_binding", isBinding},
             {"device_name", deviceName()}};
  auto request = std::make_shared<ZorvanRequest>(std::make_shared<ZorvanModelToken>(), api.connection(),
                                                 api.url() + "auth/signin", std::move(body), "POST", std::nullopt);
  request->execute([result = std::move(result)](const std::shared_ptr<ZorvanModel>& model,
                                                const std::optional<Error>& error) {
    if (!result) return;
    // The cast gives null for a missing model and for one of another type, so both fall through to
    // the error call. A token model wins even if an error came with it.
    if (auto token = std::dynamic_pointer_cast<ZorvanModelToken>(model)) {
      result(token->token(), std::nullopt);
      return;
    }
    result(std::nullopt, error);
  });
}

}  // namespace zorvan
