/*
 * Holds the outcome chosen for sign-ins and the set of tokens that count as issued, both under one
 * mutex. A token is known from issue() or remember() until revoke() takes it out.
 */
#include "emulator/SignInProviderService.h"

#include "RandomToken.h"

namespace zorvan::emulator {

void SignInProviderService::setOutcome(SignInOutcome outcome) {
  std::lock_guard lock(mutex_);
  outcome_ = outcome;
}

SignInOutcome SignInProviderService::outcome() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

bool SignInProviderService::issued(const std::string& token) const {
  std::lock_guard lock(mutex_);
  return issued_.count(token) > 0;
}

// The prefix is part of the stored token, so issued() needs the full text returned here.
std::string SignInProviderService::issue(const std::string& prefix) {
  std::string token = prefix + randomToken();
  std::lock_guard lock(mutex_);
  issued_.insert(token);
  return token;
}

void SignInProviderService::remember(const std::string& token) {
  std::lock_guard lock(mutex_);
  issued_.insert(token);
}

void SignInProviderService::revoke(const std::string& token) {
  std::lock_guard lock(mutex_);
  issued_.erase(token);
}

}  // namespace zorvan::emulator
