#include "platform/secrets/SecretMasking.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/json/BoundedJson.h"
#include "platform/secrets/SecretKeys.h"
#include "platform/secrets/SecretValues.h"
#include "platform/url/PercentEncoding.h"

namespace zorvan::platform {
namespace {

constexpr std::string_view kMasked = "***";

bool isKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '%';
}
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsUnquotedValue(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '&' || c == ',' || c == ';' || c == '"' ||
         c == '\'' || c == '<' || c == '>' || c == ')' || c == ']' || c == '}' || c == '#' || c == '?' || c == '\\';
}

bool namesSecret(std::string_view key) {
  if (isSecretKey(key)) return true;
  if (key.find('%') == std::string_view::npos) return false;
  auto decoded = percentDecode(key);
  return decoded && isSecretKey(*decoded);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string replaceKnownValues(std::string_view text) {
  std::string out(text);
  const auto values = SecretValues::current();
  for (const auto& value : *values) {
    for (auto at = out.find(value); at != std::string::npos; at = out.find(value, at + kMasked.size())) {
      out.replace(at, value.size(), kMasked);
    }
  }
  return out;
}

// "scheme://user:password@host..." reads "scheme://host...".
void removeUserInformation(std::string& text) {
  for (auto at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
    const std::size_t start = at + 3;
    std::size_t end = start;
    while (end < text.size() && text[end] != '/' && text[end] != '?' && !endsUnquotedValue(text[end])) ++end;
    if (end == start) continue;
    const auto atSign = text.rfind('@', end - 1);
    if (atSign != std::string::npos && atSign >= start) text.erase(start, atSign + 1 - start);
  }
}

// The end of a quoted value that opens with `quote` (a quote, perhaps after escaping backslashes)
// at `from`: the position just past its closing quote, or npos.
std::size_t closingQuote(std::string_view text, std::size_t from, std::string_view quote) {
  for (auto at = text.find(quote, from); at != std::string_view::npos; at = text.find(quote, at + 1)) {
    if (quote.size() > 1) return at + quote.size();
    // A plain quote escaped by an odd count of backslashes does not close.
    std::size_t slashes = 0;
    while (at - slashes > from && text[at - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return at + 1;
  }
  return std::string_view::npos;
}

// The end of the JSON array or object that opens at `from`, or the end of the text.
std::size_t closingBracket(std::string_view text, std::size_t from) {
  int depth = 0;
  const std::size_t end = scanJsonBrackets(text, from, [&](std::size_t, char c) {
    return c == '[' || c == '{' ? (++depth, true) : --depth > 0;
  });
  return end < text.size() ? end + 1 : end;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

struct Escape {
  char character;
  std::size_t length;
};

// The character that a "%XX" at `at` stands for, also when encoded more than once ("%253D" is "="),
// and the escape's length; none when no escape starts there.
std::optional<Escape> escapeAt(std::string_view text, std::size_t at) {
  if (text[at] != '%' || at + 2 >= text.size() || !isHexDigit(text[at + 1]) || !isHexDigit(text[at + 2])) return std::nullopt;
  std::size_t end = at + 3;
  int value = hexValue(text[at + 1]) * 16 + hexValue(text[at + 2]);
  while (value == '%' && end + 1 < text.size() && isHexDigit(text[end]) && isHexDigit(text[end + 1])) {
    value = hexValue(text[end]) * 16 + hexValue(text[end + 1]);
    end += 2;
  }
  return Escape{static_cast<char>(value), end - at};
}

// Ends an encoded value, as its unencoded form ends a plain one.
bool endsEncodedValue(char c) {
  return c == '&' || c == '#' || c == ';' || c == ',' || c == ' ' || c == '"' || c == '\'' || c == '?';
}

// A query or form encoded inside one value ("next=https%3A%2F%2Fh%2Fcb%3Faccess_token%3Ds%26a%3D1"):
// the value after each secret key and its encoded separator is left out, up to the encoded end of
// that value. `token` is a run of key characters; `before` is the character before it.
std::string maskEncodedPairs(std::string_view token, char before) {
  std::string out;
  std::size_t keyStart = 0;
  char opened = before;  // what stands before the key being read
  std::size_t i = 0;
  while (i < token.size()) {
    const auto escape = escapeAt(token, i);
    if (!escape) {
      ++i;
      continue;
    }
    char c = escape->character;
    std::size_t next = i + escape->length;
    const std::string_view key = token.substr(keyStart, i - keyStart);
    // An encoded JSON key ("%22password%22%3A") has its closing quote before the separator.
    if (c == '"' && next < token.size() && namesSecret(key)) {
      if (const auto separator = escapeAt(token, next); separator && separator->character == ':') {
        c = ':';
        next += separator->length;
      }
    }
    const bool secret = namesSecret(key) || (c == '=' && (opened == '?' || opened == '&') && isQueryCredentialKey(key));
    if ((c == '=' || c == ':') && secret) {
      std::size_t end = next;
      // A quoted value runs to its closing quote, which stays.
      const auto quote = end < token.size() ? escapeAt(token, end) : std::nullopt;
      if (quote && quote->character == '"') end += quote->length;
      out.append(token.substr(keyStart, end - keyStart));
      while (end < token.size()) {
        const auto inner = escapeAt(token, end);
        if (inner && (quote && quote->character == '"' ? inner->character == '"' : endsEncodedValue(inner->character))) break;
        end += inner ? inner->length : 1;
      }
      keyStart = i = end;
      opened = c;
      continue;
    }
    if (c == '=' || c == ':' || c == '/' || endsEncodedValue(c)) {
      out.append(token.substr(keyStart, next - keyStart));
      keyStart = next;
      opened = c;
    }
    i = next;
  }
  out.append(token.substr(keyStart));
  return out;
}

// Copies the text, leaving out the value after each secret key and its separator.
std::string maskKeyedValues(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isKeyCharacter(text[i]) || (i > 0 && isKeyCharacter(text[i - 1]))) {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && isKeyCharacter(text[j])) ++j;
    const std::string_view key = text.substr(i, j - i);
    const char before = i > 0 ? text[i - 1] : '\0';
    const bool queryCredential = (before == '?' || before == '&') && j < text.size() && text[j] == '=' &&
                                 isQueryCredentialKey(key);
    if (!namesSecret(key) && !queryCredential) {
      if (key.find('%') == std::string_view::npos) {
        out.append(key);
      } else {
        out.append(maskEncodedPairs(key, before));
      }
      i = j;
      continue;
    }
    // The key's closing quote (perhaps escaped), blanks, then the separator.
    std::size_t k = j;
    bool quotedKey = false;
    while (k < text.size() && k - j < 4 && (text[k] == '\\' || text[k] == '"' || text[k] == '\'')) {
      quotedKey = quotedKey || text[k] != '\\';
      ++k;
    }
    while (k < text.size() && isBlank(text[k])) ++k;
    if (k >= text.size() || (text[k] != '=' && text[k] != ':')) {
      out.append(text.substr(i, j - i));
      i = j;
      continue;
    }
    ++k;
    while (k < text.size() && isBlank(text[k])) ++k;
    out.append(text.substr(i, k - i));

    std::size_t slashes = 0;
    while (k + slashes < text.size() && text[k + slashes] == '\\') ++slashes;
    const char first = k + slashes < text.size() ? text[k + slashes] : '\0';
    if (first == '"' || first == '\'') {
      const std::string_view quote = text.substr(k, slashes + 1);
      const std::size_t end = closingQuote(text, k + quote.size(), quote);
      out.append(quote);
      if (end == std::string_view::npos) return out;  // unterminated: the rest is the value
      out.append(quote);
      i = end;
    } else if (first == '{' || first == '[') {
      if (quotedKey) out.append("\"\"");
      i = closingBracket(text, k);
    } else {
      // An authorisation scheme stays; the credentials after it go.
      for (std::string_view scheme : {"bearer ", "basic "}) {
        if (startsWithNoCase(text.substr(k), scheme)) {
          out.append(text.substr(k, scheme.size()));
          k += scheme.size();
          break;
        }
      }
      while (k < text.size() && !endsUnquotedValue(text[k])) ++k;
      if (quotedKey) out.append("\"\"");  // JSON stays JSON
      i = k;
    }
  }
  return out;
}

}  // namespace

std::string maskSecretsInText(std::string_view text) {
  std::string out = replaceKnownValues(text);
  removeUserInformation(out);
  return maskKeyedValues(out);
}

bool maskSecretsInValue(Value& value) {
  if (!withinNestingLimit(value)) return false;
  std::vector<Value*> pending{&value};
  while (!pending.empty()) {
    Value* current = pending.back();
    pending.pop_back();
    if (current->is_string()) {
      *current = maskSecretsInText(current->get_ref<const std::string&>());
    } else if (current->is_object()) {
      for (auto& [key, member] : current->items()) {
        if (isSecretKey(key)) {
          member = "";
        } else {
          pending.push_back(&member);
        }
      }
    } else if (current->is_array()) {
      for (auto& item : *current) pending.push_back(&item);
    }
  }
  return true;
}

}  // namespace zorvan::platform
