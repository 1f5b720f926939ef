#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/signin/OAuthError.h"

namespace zorvan::platform {

// One web sign-in at a time in the system browser: the page is opened through the URL opener on
// the main queue, and the provider's redirect comes back as an opened URL. Each attempt carries
// a random state of its own; a redirect is taken only while an attempt is pending, only with
// that state, and every attempt ends in exactly one completion.
class BrowserAuthorization : public std::enable_shared_from_this<BrowserAuthorization> {
 public:
  using Parameters = std::map<std::string, std::string>;
  // The redirect's parameters, or the failure (state mismatch, page not opened).
  using Completion = std::function<void(const std::optional<Parameters>& parameters,
                                        const std::optional<OAuthError>& error)>;

  // Failures of the browser step carry this domain (1: the page could not be opened, 2: the
  // redirect's state is not the attempt's).
  explicit BrowserAuthorization(std::string errorDomain);

  // Starts an attempt, replacing (and ending with code 3) one still pending.
  void start(const std::string& redirectUri, const std::string& address, const std::string& state,
             Completion completion);
  // Answers whether the URL was the pending attempt's redirect address.
  bool handleRedirect(const std::string& url);
  // Ends the pending attempt without a completion.
  void cancel();
  bool isPending() const;

 private:
  struct Attempt {
    std::string redirectUri;
    std::string state;
    Completion completion;
    std::uint64_t id;
  };
  std::optional<Attempt> take(std::optional<std::uint64_t> id = std::nullopt);

  const std::string errorDomain_;
  mutable std::mutex mutex_;
  std::optional<Attempt> pending_;
  std::uint64_t nextId_ = 1;
};

}  // namespace zorvan::platform
