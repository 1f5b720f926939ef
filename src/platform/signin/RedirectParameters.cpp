/*
 * Splits a redirect at its '#' and '?' and reads the pairs of the query, the fragment or both into
 * one map. Limits on size and pieces bound the work, and a malformed piece is dropped without
 * giving up the rest. formQuery() goes the other way, from pairs to an encoded query.
 */
#include "platform/signin/RedirectParameters.h"

#include <algorithm>
#include <optional>

#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {
namespace {
constexpr std::size_t kMaxRedirectBytes = 8 * 1024;
constexpr std::size_t kMaxPairs = 64;

bool hasControlByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20, so UTF-8
    // text would be refused.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// Adds the pairs of one "a=b&c=d" text; answers how many pieces it read.
std::size_t readPairs(std::string_view text, std::size_t budget, std::map<std::string, std::string>& out) {
  std::size_t pieces = 0;
  while (!text.empty() && pieces < budget) {
    // Skipped and empty pieces count too, so the budget bounds the work and not just the size of
    // the map.
    ++pieces;
    const auto amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    const auto eq = piece.find('=');
    // "flag" and "a=b=c" are skipped, while "a=" gives an empty value; a '=' inside a value has to
    // arrive as %3D.
    if (eq == std::string_view::npos || piece.find('=', eq + 1) != std::string_view::npos) continue;
    auto name = percentDecode(piece.substr(0, eq));
    auto value = percentDecode(piece.substr(eq + 1));
    // A value that decodes to control bytes is no value a provider sends: it would reach a token
    // exchange or a log line as it stands.
    if (!name || !value || hasControlByte(*name) || hasControlByte(*value)) continue;
    out[*name] = std::move(*value);
  }
  return pieces;
}

}  // namespace

std::string_view addressPart(std::string_view url) {
  const auto end = url.find_first_of("#?");
  return end == std::string_view::npos ? url : url.substr(0, end);
}

std::map<std::string, std::string> redirectParameters(std::string_view url, RedirectPart part) {
  std::map<std::string, std::string> out;
  if (url.size() > kMaxRedirectBytes) return out;
  const auto hash = url.find('#');
  const std::string_view beforeFragment = url.substr(0, hash);
  const auto question = beforeFragment.find('?');
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : beforeFragment.substr(question + 1);
  std::string_view fragment = hash == std::string_view::npos ? std::string_view() : url.substr(hash + 1);
  if (part == RedirectPart::fragmentElseQuery) {
    readPairs(hash != std::string_view::npos ? fragment : query, kMaxPairs, out);
    return out;
  }
  if (fragment == "_=_") fragment = {};
  const std::size_t read = readPairs(query, kMaxPairs, out);
  // Both parts share one budget: after 60 pieces of the query at most 4 of the fragment are read.
  // Being read second is what lets the fragment's values win.
  readPairs(fragment, kMaxPairs - read, out);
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
