/*
 * Cuts the middle part out of a JWT, decodes it and tests its claims in turn, so the answer is the
 * first reason to refuse the token, or none when every test passes. The other two parts are only
 * located by their dots, never decoded. No state is kept, and the caller supplies the clock.
 */
#include "platform/signin/AppleIdentityToken.h"

#include <algorithm>

#include "platform/crypto/RandomBytes.h"
#include "platform/json/BoundedJson.h"

namespace zorvan::platform {
namespace {
constexpr std::size_t kMaxTokenBytes = 16 * 1024;
}

std::optional<std::string> identityTokenProblem(const std::string& token, const std::string& clientId,
                                                const std::string& nonce, double now) {
  if (token.size() > kMaxTokenBytes) return "the identity token is too long";
  const auto first = token.find('.');
  // Without a first dot the second search is skipped, since npos + 1 wraps to 0 and would search
  // from the start again. For "aa.bb.cc" first is 2 and second is 5, so the claims are the 2
  // characters from index 3.
  const auto second = first == std::string::npos ? first : token.find('.', first + 1);
  if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) {
    return "the identity token is no JWT";
  }
  const auto claimsText = base64UrlDecode(std::string_view(token).substr(first + 1, second - first - 1));
  if (!claimsText) return "the identity token's claims are not base64url";
  const auto claims = parseJson(*claimsText);
  if (!claims || !claims->is_object()) return "the identity token's claims are no JSON object";
  // A claim that is absent or no string reads as empty text, which the tests below refuse.
  auto text = [&](const char* key) -> std::string {
    auto it = claims->find(key);
    return it != claims->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  if (text("iss") != kAppleIdentityIssuer) return "the identity token has another issuer";
  // The audience is one client id, or a list that holds it.
  const auto aud = claims->find("aud");
  const bool forUs = aud != claims->end() && ((aud->is_string() && *aud == clientId) ||
                                              (aud->is_array() && std::find(aud->begin(), aud->end(), clientId) != aud->end()));
  if (!forUs) return "the identity token is for another client";
  // An empty expected nonce is refused as well: a token without the claim would otherwise match
  // it.
  if (text("nonce") != nonce || nonce.empty()) return "the identity token is not this sign-in's";
  const auto exp = claims->find("exp");
  if (exp == claims->end() || !exp->is_number() || exp->get<double>() <= now) return "the identity token has expired";
  if (text("sub").empty()) return "the identity token names no user";
  return std::nullopt;
}

}  // namespace zorvan::platform
