#include "auth/service/ZorvanAuthorizeService.h"

#include "core/standin/StandInJournal.h"

namespace zorvan {
namespace {

constexpr const char* kService = "ZorvanAuthorizeService";

void record(const std::string& operation, const std::string& detail = {}) {
  StandInJournal::record(kService, operation, detail);
}

Error offlineError() { return Error::make(9, "problems with an internet connection"); }

}  // namespace

void ZorvanAuthorizeService::setClientId(const std::string& clientId) {
  record("setClientId", clientId);
  std::lock_guard lock(mutex_);
  clientId_ = clientId;
}

std::optional<std::string> ZorvanAuthorizeService::clientId() const {
  std::lock_guard lock(mutex_);
  return clientId_;
}

void ZorvanAuthorizeService::initialized(const std::shared_ptr<ZorvanAuthorizeProtokol>& delegate) {
  record("initialized");
  {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
  }
  isInitialized_.store(true);
}

std::shared_ptr<ZorvanAuthorizeProtokol> ZorvanAuthorizeService::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void ZorvanAuthorizeService::refuseOffline() {
  if (auto d = delegate()) d->onAuthComplete(std::nullopt, offlineError());
}

void ZorvanAuthorizeService::startAuth() {
  record("startAuth");
  refuseOffline();
}

void ZorvanAuthorizeService::startBinding(bool isBinding) {
  record("startBinding", isBinding ? "true" : "false");
  refuseOffline();
}

void ZorvanAuthorizeService::auth(ZorvanSNType snType) {
  record("auth", std::to_string(static_cast<int>(snType)));
  refuseOffline();
}

void ZorvanAuthorizeService::logout() {
  record("logout");
  refuseOffline();
}

bool ZorvanAuthorizeService::checkGuestSessionTimeout() {
  record("checkGuestSessionTimeout");
  return false;
}

std::optional<ZorvanToken> ZorvanAuthorizeService::loadToken() {
  record("loadToken");
  return std::nullopt;
}

void ZorvanAuthorizeService::authComplete(const std::optional<ZorvanToken>& token, const std::optional<Error>& error) {
  record("authComplete", error ? "error " + std::to_string(error->code()) : "");
  if (auto d = delegate()) d->onAuthComplete(error ? std::nullopt : token, error);
}

void ZorvanAuthorizeService::authCanceled() {
  record("authCanceled");
  if (auto d = delegate()) d->onAuthComplete(std::nullopt, Error::make(10));
}

bool ZorvanAuthorizeService::isAutoLogin() {
  record("isAutoLogin");
  return false;
}

bool ZorvanAuthorizeService::loadGuest() {
  record("loadGuest");
  return false;
}

bool ZorvanAuthorizeService::isLoggedIn() {
  record("isLoggedIn");
  return false;
}

std::optional<ZorvanAccountData> ZorvanAuthorizeService::getAccount() {
  record("getAccount");
  return std::nullopt;
}

std::optional<ZorvanToken> ZorvanAuthorizeService::getToken() {
  record("getToken");
  return std::nullopt;
}

void ZorvanAuthorizeService::checkToken(ErrorCompletion) {
  // No token is ever stored here, so the check never completes.
  record("checkToken");
}

void ZorvanAuthorizeService::getAccount(const std::optional<ZorvanToken>&, AccountCompletion callback) {
  record("getAccount(token)");
  if (callback) callback(std::nullopt, offlineError());
}

void ZorvanAuthorizeService::deleteAccount(const ZorvanToken&, ErrorCompletion result) {
  record("deleteAccount");
  if (result) result(offlineError());
}

void ZorvanAuthorizeService::deleteProgresses(const ZorvanToken&, ErrorCompletion result) {
  record("deleteProgresses");
  if (result) result(offlineError());
}

void ZorvanAuthorizeService::getFlashToken(FlashTokenCompletion result) {
  record("getFlashToken");
  if (result) result(std::nullopt, Error::make(12));
}

}  // namespace zorvan
