#pragma once

#include <optional>
#include <string>

namespace zorvan::emulator {

// Plays the browser behind the library's web view on the emulator's own-account sign-in page
// (there is no web engine here): reads the page's form, fills in the login and password, posts it
// and follows the site's answer.
class SignInPageVisitor {
 public:
  struct Result {
    std::string formAddress;              // where the form was posted (absolute)
    std::optional<std::string> redirect;  // the absolute address the site sent the page to
    int status = 0;                       // the answer to the form
  };

  // None when the page could not be read or holds no sign-in form.
  static std::optional<Result> signIn(const std::string& pageAddress, const std::string& login,
                                      const std::string& password);
};

}  // namespace zorvan::emulator
