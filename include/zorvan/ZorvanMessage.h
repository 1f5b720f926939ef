#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace zorvan {

// One push message handed to the game. Only the library makes one.
class ZorvanMessage {
 public:
  ZorvanMessage(std::string message, std::string messageId);
  ZorvanMessage() = delete;

  std::optional<std::string> message() const;
  void setMessage(std::optional<std::string> message);
  std::optional<std::string> messageId() const;
  void setMessageId(std::optional<std::string> messageId);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> message_;
  std::optional<std::string> messageId_;
};

}  // namespace zorvan
