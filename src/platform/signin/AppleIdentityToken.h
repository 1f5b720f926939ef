#pragma once

#include <optional>
#include <string>

namespace zorvan::platform {

// The issuer of every Apple identity token.
inline constexpr const char* kAppleIdentityIssuer = "https://appleid.apple.com";

// Checks that an identity token is a JWT issued by Apple for this client and this attempt: three
// base64url parts, a claims object naming the issuer, the client as its audience, the attempt's
// nonce and an expiry still ahead of `now` (seconds since 1970). The signature is the account
// service's to check. Answers why the token is refused, or none.
std::optional<std::string> identityTokenProblem(const std::string& token, const std::string& clientId,
                                                const std::string& nonce, double now);

}  // namespace zorvan::platform
