#pragma once

#include <optional>
#include <string>

#include <zorvan/ZorvanModel.h>

namespace zorvan {

// The answer of "auth/mobile_flash": a one-time token for the web store.
class ZorvanModelFlashToken : public ZorvanModel {
 public:
  const std::optional<std::string>& token() const { return token_; }
  void setToken(std::optional<std::string> value) { token_ = std::move(value); }

  // Answers false when "token" is not a text.
  bool parse(const Value& dictionary) override;

 private:
  std::optional<std::string> token_;
};

}  // namespace zorvan
