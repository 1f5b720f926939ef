/*
 * Copies a sign-in failure into an Error; without a description, its user info stays an empty
 * object.
 */
#include "auth/social/SocialError.h"

namespace zorvan {

Error socialError(const platform::OAuthError& error) {
  Value userInfo = Value::object();
  if (error.description) userInfo[kLocalizedDescriptionKey] = *error.description;
  return Error(error.domain, error.code, std::move(userInfo));
}

}  // namespace zorvan
