/*
 * Prints a value tree as indented text by recursion, with every call appending to one shared
 * string. A container writes its brackets and closing indent, while its caller has already written
 * the indent before it and adds the separator after it. The depth drives both the indent and the
 * cut-off that bounds the recursion.
 */
#include "platform/text/ObjectDescription.h"

namespace zorvan::platform {
namespace {

constexpr int kMaxDepth = 32;

// A text the platform prints without quotes: letters, digits and "_" only (and not empty).
bool isPlainWord(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

// Serves keys as well as texts. A line break becomes a backslash and an "n"; other control
// characters and bytes outside ASCII pass unchanged, but they force the quotes, as does an empty
// text.
std::string quoted(const std::string& text) {
  if (isPlainWord(text)) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out.push_back(c);
  }
  return out + "\"";
}

void describe(const Value& value, int depth, std::string& out) {
  const std::string inner(static_cast<std::size_t>(depth + 1) * 4, ' ');
  const std::string outer(static_cast<std::size_t>(depth) * 4, ' ');
  // Tested before the kind of the value, so at depth 32 even a plain number prints as dots.
  if (depth >= kMaxDepth) {
    out += "...";
    return;
  }
  if (value.is_object()) {
    out += "{\n";
    for (const auto& [key, item] : value.items()) {
      out += inner + quoted(key) + " = ";
      describe(item, depth + 1, out);
      out += ";\n";
    }
    out += outer + "}";
  } else if (value.is_array()) {
    out += "(\n";
    for (std::size_t i = 0; i < value.size(); ++i) {
      out += inner;
      describe(value[i], depth + 1, out);
      out += i + 1 < value.size() ? ",\n" : "\n";
    }
    out += outer + ")";
  } else if (value.is_string()) {
    out += quoted(value.get<std::string>());
  } else if (value.is_boolean()) {
    out += value.get<bool>() ? "1" : "0";
  } else if (value.is_null()) {
    out += "<null>";
  } else {
    out += value.dump();
  }
}

}  // namespace

std::string objectDescription(const Value& value) {
  std::string out;
  describe(value, 0, out);
  return out;
}

}  // namespace zorvan::platform
