#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/signin/OAuthError.h"
#include "platform/signin/RedirectParameters.h"

namespace zorvan::platform {

// A web sign-in in the system browser: the page is opened through the URL opener on the main
// queue, and the provider's redirect comes back as an opened URL. There is one browser, so one
// attempt at a time in the process, whichever provider it is for: starting one ends the attempt
// still open (this client's or another's) with `kReplaced` first. Each attempt carries a random
// state of its own and ends in exactly one completion, also when it is cancelled (a sign-out) or
// its client goes away. A redirect to the attempt's address that does not carry its state is not
// the provider's answer to it (another application can open the game's URL scheme): it is logged
// and ignored, and the attempt waits for the real one. Some providers send their errors without
// the state or with one of their own; for those an error answer ends the attempt anyway (a forged
// one can only end it, never sign anyone in).
class BrowserAuthorization : public std::enable_shared_from_this<BrowserAuthorization> {
 public:
  using Parameters = std::map<std::string, std::string>;
  // The redirect's parameters, or the failure (page not opened, replaced).
  using Completion = std::function<void(const std::optional<Parameters>& parameters,
                                        const std::optional<OAuthError>& error)>;

  // Failures of the browser step, in the client's error domain.
  static constexpr std::int64_t kPageNotOpened = 1;
  static constexpr std::int64_t kReplaced = 3;
  static constexpr std::int64_t kCancelled = 4;

  struct Options {
    // Where the redirect's pairs are read from.
    RedirectPart parameters = RedirectPart::queryAndFragment;
    // Which error answers end the attempt although they do not carry its state.
    enum class ErrorState {
      mustMatch,     // none
      mayBeMissing,  // one without a state
      anything,      // any: the provider's error forms carry no state, or a state of their own
    } errorState = ErrorState::mustMatch;
    // The names whose presence makes a redirect an error answer.
    std::vector<std::string> errorNames{"error"};
  };

  explicit BrowserAuthorization(std::string errorDomain);
  BrowserAuthorization(std::string errorDomain, Options options);
  ~BrowserAuthorization();

  // Starts an attempt, ending first (with kReplaced) the one still open anywhere in the process.
  void start(const std::string& redirectUri, const std::string& address, const std::string& state,
             Completion completion);
  // Answers whether the URL was the pending attempt's redirect address.
  bool handleRedirect(const std::string& url);
  // Ends the pending attempt with kCancelled, when there is one.
  void cancel();
  bool isPending() const;
  // Whether the redirect's parameters carry one of the options' error names.
  bool isErrorAnswer(const Parameters& parameters) const;
  // Ends the pending attempt with kReplaced, when there is one.
  void replace();
  // Ends the attempt open in the process (any client's) with kReplaced: for a new attempt that
  // fails before it reaches the browser.
  static void endOpenAttempt();

  static bool isReplaced(const OAuthError& error) { return error.code == kReplaced; }

 private:
  struct Attempt {
    std::string redirectUri;
    std::string state;
    Completion completion;
    std::uint64_t id;
  };
  std::optional<Attempt> take(std::optional<std::uint64_t> id = std::nullopt);
  // Ends the pending attempt, when there is one, with this failure.
  void end(std::int64_t code, const char* description);

  const std::string errorDomain_;
  const Options options_;
  mutable std::mutex mutex_;
  std::optional<Attempt> pending_;
  std::uint64_t nextId_ = 1;
};

}  // namespace zorvan::platform
