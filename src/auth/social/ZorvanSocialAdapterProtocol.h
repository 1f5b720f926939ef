#pragma once

#include <functional>
#include <optional>
#include <string>

#include <zorvan/Error.h>
#include <zorvan/Value.h>
#include <zorvan/ZorvanToken.h>

namespace zorvan {

namespace platform {
class Application;
class Url;
}  // namespace platform

// What every sign-in provider adapter offers; each provider's protocol adds its own operations.
class ZorvanSocialAdapterProtocol {
 public:
  // The library's session token, or the error of the provider or of the token exchange.
  using Result = std::function<void(const std::optional<ZorvanToken>& token, const std::optional<Error>& error)>;

  virtual ~ZorvanSocialAdapterProtocol() = default;

  // Runs the provider's sign-in, then exchanges its token for the library's session token.
  virtual void authorize(bool isBinding, Result result) = 0;
  virtual void logout() = 0;
  // Whether the provider's button may be offered.
  virtual bool isEnabled() = 0;
  virtual void openURL(const platform::Url& url) = 0;
  virtual bool didFinishLaunching(platform::Application& application, const std::optional<Value>& options) = 0;
  virtual void setClientId(const std::string& clientId) = 0;
};

}  // namespace zorvan
