#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "auth/social/ZorvanOdnoklassnikiProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "network/api/ZorvanApiAuth.h"
#include "platform/signin/OKConnection.h"

namespace zorvan {

// Signs the player in with OK through the browser (the implicit flow of OKConnection), then
// exchanges the OK access token for the library's session token.
class ZorvanOdnoklassniki : public ZorvanOdnoklassnikiProtocol,
                            public std::enable_shared_from_this<ZorvanOdnoklassniki> {
 public:
  void applicationDidBecomeActive() override;
  void requestGetToken(const std::string& token, Result result) override;
  std::vector<std::string> commonScope() override;
  std::vector<std::string> extraScope() override;
  std::vector<std::string> currentScope() override;
  void authorize(bool isBinding, Result result) override;
  void logout() override;
  bool isEnabled() override;
  void openURL(const platform::Url& url) override;
  bool didFinishLaunching(platform::Application& application, const std::optional<Value>& options) override;
  void setClientId(const std::string& clientId) override;

  std::shared_ptr<platform::OKConnection> connection() const;
  bool isAuthStarted() const;

 private:
  // One browser attempt: set once it has reported (its redirect, its failure, the application
  // becoming active, or a newer attempt replacing it), so that it reports once.
  using AttemptEnded = std::shared_ptr<std::atomic<bool>>;

  Result storedResult() const;
  // Forgets the attempt under way when it is this one.
  void endAttempt(const AttemptEnded& attempt);

  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  Lazy<ZorvanApiAuth> apiAuth_;
  Lazy<ZorvanLoggerProtocol> logger_;

  mutable std::mutex mutex_;  // guards the fields below; never held while calling out
  Result result_;
  bool extraPermission_ = false;
  bool isBinding_ = false;
  std::optional<std::string> clientId_;
  std::shared_ptr<platform::OKConnection> connection_;
  AttemptEnded attempt_;  // the browser attempt under way, none when none
};

}  // namespace zorvan
