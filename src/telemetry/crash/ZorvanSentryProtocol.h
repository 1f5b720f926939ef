#pragma once

#include <exception>
#include <optional>
#include <string>

#include <zorvan/Error.h>
#include <zorvan/Value.h>
#include <zorvan/ZorvanAccountData.h>

namespace zorvan {

// Error reporting to the Sentry service, tagged with the signed-in player.
class ZorvanSentryProtocol {
 public:
  virtual ~ZorvanSentryProtocol() = default;
  // Starts the client; the flag tells whether the licence agreement was accepted.
  virtual void didFinishLaunching(bool eulaAccepted) = 0;
  virtual void trackEvent(const std::string& name, const std::optional<Value>& values) = 0;
  // Nothing happens for an empty exception pointer or no error.
  virtual void trackException(std::exception_ptr exception) = 0;
  virtual void trackError(const std::optional<Error>& error) = 0;
  virtual void setAccountData(const std::optional<ZorvanAccountData>& account) = 0;
  virtual void logout() = 0;
};

}  // namespace zorvan
