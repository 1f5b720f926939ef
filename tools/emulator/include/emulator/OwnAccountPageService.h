#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "emulator/AccountService.h"
#include "emulator/Service.h"

namespace zorvan::emulator {

// The publisher's own-account sign-in site ("<base>/id"): the sign-up page that the library shows
// in its web view, the form it posts, and the blank page the site ends on, whose query carries a
// session token of the account service.
class OwnAccountPageService final : public Service {
 public:
  // How the site ends a sign-in: as it should, or with a broken redirect.
  enum class Redirect { withToken, withoutToken, withoutQuery };

  explicit OwnAccountPageService(std::shared_ptr<AccountService> accounts) : accounts_(std::move(accounts)) {}

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // A player who can sign in on the page.
  void addUser(const std::string& login, const std::string& password);
  void setRedirect(Redirect redirect);

 private:
  Response page(const Request& request) const;
  Response signIn(const Request& request);

  std::shared_ptr<AccountService> accounts_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> passwords_;
  Redirect redirect_ = Redirect::withToken;
};

}  // namespace zorvan::emulator
