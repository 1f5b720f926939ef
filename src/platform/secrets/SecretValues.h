#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::platform {

// The secrets the library holds at the moment, by value: the session token, and the tokens and
// secret parameters of the requests in flight. Each is masked wherever it appears in a log line,
// an event or a report, under whatever key or none (a service that echoes the token it refused).
// Values shorter than kMinimumLength are not kept: masking them would blank ordinary words.
class SecretValues {
 public:
  static constexpr std::size_t kMinimumLength = 8;
  // How many session tokens stay masked: the current one and those it replaced just before, which
  // lines about requests still on their way may carry.
  static constexpr std::size_t kSessionTokens = 4;

  // The current session token (none: signed out; the earlier ones stay masked).
  static void setSessionToken(const std::optional<std::string>& token);

  // Keeps its values masked for as long as it lives (a request's secrets, until its answer is
  // handled and logged).
  class Scope {
   public:
    explicit Scope(std::vector<std::string> values);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::vector<std::string> values_;
  };

  // Every value masked now, longest first. Cheap: a shared snapshot, made anew only on change.
  static std::shared_ptr<const std::vector<std::string>> current();
};

}  // namespace zorvan::platform
