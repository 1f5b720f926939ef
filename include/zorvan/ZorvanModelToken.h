#pragma once

#include <optional>

#include <zorvan/ZorvanModel.h>
#include <zorvan/ZorvanToken.h>

namespace zorvan {

// The answer of "auth/signin": the session token.
class ZorvanModelToken : public ZorvanModel {
 public:
  const std::optional<ZorvanToken>& token() const { return token_; }
  void setToken(std::optional<ZorvanToken> value) { token_ = std::move(value); }

  // Always makes a token from the answer; answers false when "access_token" is not a text,
  // so that "-" is never taken for a session.
  bool parse(const Value& dictionary) override;

 private:
  std::optional<ZorvanToken> token_;
};

}  // namespace zorvan
