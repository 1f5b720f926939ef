#pragma once

#include <cstdint>
#include <string>

#include <zorvan/Value.h>

namespace zorvan {

// The library's own error domain.
inline constexpr const char* kZorvanErrorDomain = "com.tarvo.sdk.core";

// Key of the user information under which an error carries its localised description.
inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";

// Key of the user information under which a failed answer of a service carries its HTTP status.
inline constexpr const char* kHttpStatusCodeKey = "HTTPStatusCode";

// A failure as it travels through the library and reaches the game: a domain, a code and
// user information. Errors of other producers (store, sign-in clients) keep their own domain.
class Error {
 public:
  Error(std::string domain, std::int64_t code, Value userInfo = Value::object());

  // An error of the library's domain whose description is the given text.
  static Error make(std::int64_t code, const std::string& description);
  // An error of the library's domain without user information.
  static Error make(std::int64_t code);

  const std::string& domain() const { return domain_; }
  std::int64_t code() const { return code_; }
  const Value& userInfo() const { return userInfo_; }

  // The description under kLocalizedDescriptionKey, or a generic sentence naming domain and code.
  std::string localizedDescription() const;

  bool operator==(const Error& other) const = default;

 private:
  std::string domain_;
  std::int64_t code_;
  Value userInfo_;
};

}  // namespace zorvan
