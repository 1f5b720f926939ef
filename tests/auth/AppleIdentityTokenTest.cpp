/*
 * Checks which Apple identity tokens platform::identityTokenProblem accepts for a given client,
 * nonce and time. The test starts from one valid set of claims, spoils a single thing per row and
 * compares the verdict with the expected one, so a failing row names the rule that broke.
 */
#include <gtest/gtest.h>

#include "emulator/SignInProviderService.h"
#include "platform/signin/AppleIdentityToken.h"

namespace zorvan {
namespace {

using emulator::AppleProviderService;
using emulator::Json;

// A fixed time keeps the verdicts independent of the machine's clock.
constexpr double kNow = 1'800'000'000.0;

Json claims() {
  return Json{{"iss", "https://appleid.apple.com"}, {"aud", "com.example.demo"}, {"sub", "001.user"},
              {"iat", kNow - 10},                   {"exp", kNow + 600},          {"nonce", "n-1"}};
}

// An expiry equal to kNow already counts as expired, and an expiry must be a number even when its
// text names a later time.
TEST(AppleIdentityTokenTest, OnlyATokenIssuedByAppleForThisClientAndAttemptAndStillValidPasses) {
  // Works on a fresh copy of the claims, so one row's change does not leak into another.
  auto with = [](const char* key, Json value) {
    auto c = claims();
    c[key] = std::move(value);
    return AppleProviderService::identityToken(c);
  };
  auto without = [](const char* key) {
    auto c = claims();
    c.erase(key);
    return AppleProviderService::identityToken(c);
  };
  const std::string good = AppleProviderService::identityToken(claims());
  const struct {
    const char* name;
    std::string token;
    bool passes;
  } cases[] = {
      {"as issued", good, true},
      {"audience list holding the client", with("aud", Json::array({"other", "com.example.demo"})), true},
      {"another issuer", with("iss", "https://appleid.example.com"), false},
      {"another client", with("aud", "com.example.other"), false},
      {"another attempt's nonce", with("nonce", "n-2"), false},
      {"no nonce", without("nonce"), false},
      {"expired", with("exp", kNow), false},
      {"expiry as text", with("exp", "1900000000"), false},
      {"no user", without("sub"), false},
      {"two parts", good.substr(0, good.rfind('.')), false},
      {"four parts", good + ".x", false},
      {"claims not base64url", "a.b+c.d", false},
      {"claims not an object", AppleProviderService::identityToken(Json::array()), false},
      {"too long", std::string(20000, 'a') + "." + good, false},
  };
  // The function returns a problem or nothing, so having no value means the token passed.
  for (const auto& c : cases) {
    EXPECT_EQ(!platform::identityTokenProblem(c.token, "com.example.demo", "n-1", kNow).has_value(), c.passes)
        << c.name;
  }
}

}  // namespace
}  // namespace zorvan
