/*
 * Builds the text up pair by pair with add(), which returns the object itself so calls can be
 * chained, and text() may be read between them.
 */
#pragma once

#include <string>

namespace zorvan::emulator {

// name=value pairs joined by "&", each side percent-encoded: a redirect's query or fragment.
class RedirectText {
 public:
  RedirectText& add(const std::string& name, const std::string& value) {
    if (!text_.empty()) text_ += '&';
    text_ += encode(name) + "=" + encode(value);
    return *this;
  }
  const std::string& text() const { return text_; }

  static std::string encode(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned, a byte above 127 stays positive and c >> 4 stays within kHex: 0xC3 becomes
    // "%C3".
    for (unsigned char c : value) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
    return out;
  }

 private:
  std::string text_;
};

}  // namespace zorvan::emulator
