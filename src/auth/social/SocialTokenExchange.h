#pragma once

#include <string>

#include "auth/social/ZorvanSocialAdapterProtocol.h"
#include "network/api/ZorvanApiAuth.h"

namespace zorvan {

// Exchanges a provider's token for the library's session token: POST "auth/signin" with
// grant_type "social" and no session token. The result gets the answer's token (none when the
// answer held no dictionary) or the answer's error.
void requestSocialToken(ZorvanApiAuth& api, const std::string& provider, const std::string& providerToken,
                        const std::string& clientId, bool isBinding, ZorvanSocialAdapterProtocol::Result result);

}  // namespace zorvan
