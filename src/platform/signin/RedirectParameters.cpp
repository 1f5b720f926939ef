#include "platform/signin/RedirectParameters.h"

#include <optional>

#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {
namespace {
constexpr std::size_t kMaxRedirectBytes = 8 * 1024;
constexpr std::size_t kMaxPairs = 64;
}  // namespace

std::string_view addressPart(std::string_view url) {
  const auto end = url.find_first_of("#?");
  return end == std::string_view::npos ? url : url.substr(0, end);
}

std::map<std::string, std::string> redirectParameters(std::string_view url) {
  std::map<std::string, std::string> out;
  if (url.size() > kMaxRedirectBytes) return out;
  std::string_view text;
  if (const auto hash = url.find('#'); hash != std::string_view::npos) {
    text = url.substr(hash + 1);
  } else if (const auto question = url.find('?'); question != std::string_view::npos) {
    text = url.substr(question + 1);
  } else {
    return out;
  }
  std::size_t pieces = 0;
  while (!text.empty() && pieces++ < kMaxPairs) {
    const auto amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    const auto eq = piece.find('=');
    if (eq == std::string_view::npos || piece.find('=', eq + 1) != std::string_view::npos) continue;
    auto name = percentDecode(piece.substr(0, eq));
    auto value = percentDecode(piece.substr(eq + 1));
    if (!name || !value) continue;
    out[*name] = *value;
  }
  return out;
}

std::string formQuery(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    out += percentEncode(name) + "=" + percentEncode(value);
  }
  return out;
}

}  // namespace zorvan::platform
