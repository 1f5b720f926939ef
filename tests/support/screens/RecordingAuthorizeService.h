/*
 * Stands in for the sign-in service in screen tests. The sign-in commands are written as text into
 * a journal the test supplies, while questions about the session are answered from public fields
 * the test sets beforehand. The two sides are not linked: logging out or completing a sign-in
 * leaves the token and the account as the test put them.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"

namespace zorvan::testing {

// A sign-in service that signs nobody in and records the commands a screen gives it.
class RecordingAuthorizeService final : public ZorvanAuthorizeServiceProtocol {
 public:
  // The journal must not be null, because note() dereferences it without a check.
  explicit RecordingAuthorizeService(std::shared_ptr<std::vector<std::string>> journal)
      : journal_(std::move(journal)) {}

  bool guestSessionTimedOut = false;
  bool guestStored = false;
  std::optional<ZorvanToken> token;
  std::optional<ZorvanAccountData> account;
  // What the last authComplete was given.
  std::optional<ZorvanToken> completedToken;
  std::optional<Error> completedError;

  void setClientId(const std::string&) override {}
  void initialized(const std::shared_ptr<ZorvanAuthorizeProtokol>&) override {}
  void startAuth() override { note("startAuth"); }
  void startBinding(bool isBinding) override { note(std::string("startBinding ") + (isBinding ? "true" : "false")); }
  // The network is journalled as the number behind the enum value, so an expectation has to spell
  // out that number.
  void auth(ZorvanSNType snType) override { note("auth " + std::to_string(static_cast<int>(snType))); }
  bool logout() override {
    note("logout");
    return true;
  }
  bool checkGuestSessionTimeout() override { return guestSessionTimedOut; }
  std::optional<ZorvanToken> loadToken() override { return token; }
  // The parameter hides the field of the same name, so a completed sign-in shows up in
  // completedToken and isLoggedIn() keeps answering from the test's own value. An error decides
  // the entry even when a token came with it: code 7 gives "authComplete error 7".
  void authComplete(const std::optional<ZorvanToken>& token, const std::optional<Error>& error) override {
    completedToken = token;
    completedError = error;
    note(error ? "authComplete error " + std::to_string(error->code()) : "authComplete token");
  }
  void authCanceled() override { note("authCanceled"); }
  bool isAutoLogin() override { return false; }
  bool loadGuest() override { return guestStored; }
  bool isLoggedIn() override { return token.has_value(); }
  std::optional<ZorvanAccountData> getAccount() override { return account; }
  std::optional<ZorvanToken> getToken() override { return token; }
  void checkToken(ErrorCompletion) override { note("checkToken"); }
  void getAccount(const std::optional<ZorvanToken>&, AccountCompletion) override { note("getAccount"); }
  void deleteAccount(const ZorvanToken&, ErrorCompletion) override { note("deleteAccount"); }
  void deleteProgresses(const ZorvanToken&, ErrorCompletion) override { note("deleteProgresses"); }
  // The completion is kept, not run, so the caller stays waiting until the test invokes
  // flashTokenResult. A second request replaces the first one's completion.
  void getFlashToken(FlashTokenCompletion result) override {
    note("getFlashToken");
    flashTokenResult = std::move(result);
  }
  // The last one-time token request's completion, for the test to answer.
  FlashTokenCompletion flashTokenResult;

 private:
  void note(std::string call) { journal_->push_back(std::move(call)); }
  std::shared_ptr<std::vector<std::string>> journal_;
};

}  // namespace zorvan::testing
