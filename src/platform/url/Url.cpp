/*
 * Splits a URL's text into parts and builds one from parts. parse cuts off the fragment and the
 * query first, then the scheme and the authority, and what remains is the path; each piece is
 * checked before it is stored. Pieces are kept as written, and host(), path() and queryItems()
 * decode on request. Decoding before splitting would turn an escaped "&" or "/" into a separator.
 * UrlComponents::url goes the other way, encoding its parts and handing the text to parse, so
 * built URLs meet the same rules.
 */
#include "platform/url/Url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "platform/text/HexDigits.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {

namespace {
constexpr std::string_view kSubDelims = "!$&'()*+,;=";
constexpr int kMaxPort = 65535;

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return hexDigitValue(c) >= 0; }
bool isSubDelim(char c) { return kSubDelims.find(c) != std::string_view::npos; }

// Every character is unreserved, a sub-delimiter, one of `extra`, or a complete "%XX".
bool allCharactersAllowed(std::string_view text, std::string_view extra) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!isUnreservedCharacter(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool isPathText(std::string_view text) { return allCharactersAllowed(text, ":@/"); }
// "?" may appear again ("a?b?c" has the query "b?c"), but "#" may not, so a second "#" makes the
// text invalid.
bool isQueryOrFragmentText(std::string_view text) { return allCharactersAllowed(text, ":@/?"); }

bool isScheme(std::string_view text) {
  if (text.empty() || !isAlpha(text.front())) return false;
  for (char c : text) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as below
// 0x20.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool isIpLiteral(std::string_view inside) {
  // Checked whole here: the address reader below stops at a NUL and would not see what follows it.
  for (char c : inside) {
    if (!isUnreservedCharacter(c) && !isSubDelim(c) && c != ':') return false;
  }
  if (!inside.empty() && (inside.front() == 'v' || inside.front() == 'V')) {
    // IPvFuture: "v" hex-digits "." then unreserved, sub-delimiters or ":".
    auto dot = inside.find('.');
    // At least one digit must stand before the dot and one character after it: "v1.a" passes with
    // the dot at 2, while "v.a" and "v1." fail.
    if (dot == std::string_view::npos || dot < 2 || dot + 1 == inside.size()) return false;
    for (char c : inside.substr(1, dot - 1)) {
      if (!isHex(c)) return false;
    }
    for (char c : inside.substr(dot + 1)) {
      if (!isUnreservedCharacter(c) && !isSubDelim(c) && c != ':') return false;
    }
    return true;
  }
  in6_addr address{};
  // The copy supplies the terminating NUL that inet_pton needs and a string_view lacks. An empty
  // literal fails here.
  return inet_pton(AF_INET6, std::string(inside).c_str(), &address) == 1;
}

// No value has two meanings, told apart by `valid`: true for an empty port ("host:"), which is
// accepted, and false for a bad one.
std::optional<int> parsePort(std::string_view digits, bool& valid) {
  valid = true;
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (!isDigit(c)) {
      valid = false;
      return std::nullopt;
    }
  }
  // Leading zeros are allowed; the value must still fit.
  auto first = digits.find_first_not_of('0');
  // Only zeros, as in "000": stripping them would leave nothing to convert.
  if (first == std::string_view::npos) return 0;
  digits = digits.substr(first);
  int port = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // "00080" gives 80. 70000 fits an int but exceeds the limit, while a number too large for int is
  // reported as an error by from_chars.
  if (error != std::errc() || end != digits.data() + digits.size() || port > kMaxPort) {
    valid = false;
    return std::nullopt;
  }
  return port;
}
}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  // A NUL anywhere would cut the text short for whoever reads it as a C string.
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  Url url;
  url.text_ = std::string(text);

  std::string_view rest = text;
  // Cut first, because a fragment may hold "?", "/" and ":" that must not be taken for separators:
  // "a#b?c" has no query.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    auto fragment = rest.substr(hash + 1);
    if (!isQueryOrFragmentText(fragment)) return std::nullopt;
    url.fragment_ = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    auto query = rest.substr(question + 1);
    if (!isQueryOrFragmentText(query)) return std::nullopt;
    url.query_ = std::string(query);
    rest = rest.substr(0, question);
  }

  // A ":" before the first "/" ends a scheme; a relative reference may not hold one there.
  auto colon = rest.find(':');
  // Without a "/" find gives npos, so any ":" counts. In "a/b:c" the ":" comes later and stays in
  // the path.
  if (colon != std::string_view::npos && colon < rest.find('/')) {
    auto scheme = rest.substr(0, colon);
    if (!isScheme(scheme)) return std::nullopt;
    url.scheme_ = std::string(scheme);
    rest = rest.substr(colon + 1);
  }

  if (rest.substr(0, 2) == "//") {
    rest = rest.substr(2);
    auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    // The path keeps its leading "/". With no slash the authority takes everything and the path is
    // empty.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      // The split is at the last "@", and an earlier one fails this check. User information is
      // only validated; it stays in the full text and gets no field.
      if (!allCharactersAllowed(authority.substr(0, at), ":")) return std::nullopt;
      authority = authority.substr(at + 1);
    }
    std::string_view host;
    std::string_view portText;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
      auto close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      // For "[::1]" the bracket closes at 4, so three characters from 1 give "::1".
      host = authority.substr(1, close - 1);
      if (!isIpLiteral(host)) return std::nullopt;
      auto after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after.front() != ':') return std::nullopt;
        hasPort = true;
        portText = after.substr(1);
      }
    } else {
      // The first ":" ends the host, so "a:b:80" leaves "b:80" as the port, which parsePort
      // refuses.
      auto portColon = authority.find(':');
      host = authority.substr(0, portColon);
      if (portColon != std::string_view::npos) {
        hasPort = true;
        portText = authority.substr(portColon + 1);
      }
      if (!allCharactersAllowed(host, "")) return std::nullopt;
      // Nor a host that decodes to a control byte ("exa%00mple.com").
      auto decoded = percentDecode(host);
      if (!decoded || std::any_of(decoded->begin(), decoded->end(), isControl)) return std::nullopt;
    }
    if (hasPort) {
      bool valid = true;
      url.port_ = parsePort(portText, valid);
      if (!valid) return std::nullopt;
    }
    url.host_ = std::string(host);
  }

  if (!isPathText(rest)) return std::nullopt;
  url.path_ = std::string(rest);
  return url;
}

std::string Url::resourceSpecifier() const {
  if (!scheme_) return text_;
  // The scheme opens the text, so this skips it and its ":".
  return text_.substr(scheme_->size() + 1);
}

std::optional<std::string> Url::host() const {
  if (!host_ || host_->empty()) return std::nullopt;
  return percentDecode(*host_);
}

// parse has already checked the escapes, so the fallback to the raw path is only a guard.
std::string Url::path() const { return percentDecode(path_).value_or(path_); }

std::vector<QueryItem> Url::queryItems() const {
  std::vector<QueryItem> items;
  if (!query_) return items;
  std::string_view query = *query_;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (piece.empty()) continue;
    QueryItem item;
    // Split at the first "=": "a=b=c" has the value "b=c". "a=" has an empty value, "a" none.
    auto equals = piece.find('=');
    item.name = percentDecode(piece.substr(0, equals)).value_or(std::string());
    if (equals != std::string_view::npos) item.value = percentDecode(piece.substr(equals + 1));
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<std::string> Url::queryValue(std::string_view name) const {
  for (auto& item : queryItems()) {
    if (item.name == name) return item.value;
  }
  return std::nullopt;
}

std::optional<Url> UrlComponents::url() const {
  std::string text;
  if (scheme) {
    if (!isScheme(*scheme)) return std::nullopt;
    text += *scheme + ":";
  }
  if (host) {
    // Host "a.com" with path "b" would otherwise read back as the host "a.comb".
    if (!path.empty() && path.front() != '/') return std::nullopt;
    text += "//";
    // A ":" marks an address literal, so "host:80" gives no URL; the port belongs in its own
    // field.
    if (host->find(':') != std::string::npos) {
      if (!isIpLiteral(*host)) return std::nullopt;
      text += "[" + *host + "]";
    } else {
      // "/", "@" and "?" in a name are escaped and so cannot end the host early.
      text += percentEncode(*host, kSubDelims);
    }
    if (port) {
      if (*port < 0 || *port > kMaxPort) return std::nullopt;
      text += ':';
      text += std::to_string(*port);
    }
  } else if (port) {
    // A port can only be written after a host.
    return std::nullopt;
  } else if (path.rfind("//", 0) == 0) {
    // Would read back as a host.
    return std::nullopt;
  } else if (!scheme && path.find(':') < path.find('/')) {
    // Would read back as a scheme.
    return std::nullopt;
  }
  // "/" stays a separator, while "?" and "#" are escaped so they cannot start a query or fragment.
  // A path that is already encoded gets encoded again: "%20" becomes "%2520".
  text += percentEncode(path, "!$&'()*+,;=:@/");
  if (queryItems) {
    // An empty list still writes "?", which reads back as an empty query and not as none.
    text += "?";
    bool first = true;
    for (const auto& item : *queryItems) {
      if (!first) text += "&";
      first = false;
      text += percentEncodeQueryComponent(item.name);
      // Without a value no "=" is written, so "a" and "a=" stay distinct when read back.
      if (item.value) {
        text += '=';
        text += percentEncodeQueryComponent(*item.value);
      }
    }
  }
  if (fragment) {
    text += '#';
    text += percentEncode(*fragment, "!$&'()*+,;=:@/?");
  }
  // Catches what the steps above let through, such as a host with an encoded control byte.
  return Url::parse(text);
}

}  // namespace zorvan::platform
