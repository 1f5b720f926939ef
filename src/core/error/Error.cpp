/*
 * Builds errors and their readable text. User info that is not an object becomes an empty one, so
 * the description lookup can rely on an object.
 */
#include <zorvan/Error.h>

namespace zorvan {

Error::Error(std::string domain, std::int64_t code, Value userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(userInfo.is_object() ? std::move(userInfo) : Value::object()) {}

Error Error::make(std::int64_t code, const std::string& description) {
  return Error(kZorvanErrorDomain, code, Value{{kLocalizedDescriptionKey, description}});
}

Error Error::make(std::int64_t code) { return Error(kZorvanErrorDomain, code); }

std::string Error::localizedDescription() const {
  auto it = userInfo_.find(kLocalizedDescriptionKey);
  // A description that is not a string is ignored, and the fallback text names the domain and
  // code.
  if (it != userInfo_.end() && it->is_string()) {
    return it->get<std::string>();
  }
  return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

}  // namespace zorvan
