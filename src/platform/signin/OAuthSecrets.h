#pragma once

#include <cstddef>
#include <string>

namespace zorvan::platform {

// A fresh random text of URL-safe characters (base64url without padding) from the given number
// of random bytes: states, nonces and PKCE verifiers. Empty when no randomness is available.
std::string randomUrlSafeText(std::size_t bytes = 32);

// The PKCE S256 challenge of a verifier: base64url of its SHA-256, without padding.
std::string pkceChallengeS256(const std::string& verifier);

}  // namespace zorvan::platform
