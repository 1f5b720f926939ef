#include "platform/secrets/SecretKeys.h"

#include <strings.h>

#include <array>

namespace zorvan::platform {
namespace {

// "auth" carries the realtime database's ID token in its query.
constexpr std::array<std::string_view, 21> kSecretKeys = {
    "access_token",  "token",         "purchase_token", "session_secret_key", "client_secret", "secret",
    "password",      "receipt",       "refresh_token",  "id_token",           "idtoken",       "refreshtoken",
    "accesstoken",   "code_verifier", "payment_token",  "api_secret",         "authorization", "sentry_secret",
    "auth",          "apikey",        "api_key",
};

}  // namespace

bool isQueryCredentialKey(std::string_view key) { return key.size() == 3 && strncasecmp(key.data(), "key", 3) == 0; }

bool isSecretKey(std::string_view key) {
  for (auto secret : kSecretKeys) {
    if (key.size() == secret.size() && strncasecmp(key.data(), secret.data(), key.size()) == 0) return true;
  }
  return false;
}

}  // namespace zorvan::platform
