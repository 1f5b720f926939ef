/*
 * Keeps a message's text and its identifier as two optional strings behind one mutex; each call
 * locks on its own and returns a copy, so two reads in a row may straddle a change by another
 * thread.
 */
#include <zorvan/ZorvanMessage.h>

namespace zorvan {

ZorvanMessage::ZorvanMessage(std::string message, std::string messageId)
    : message_(std::move(message)), messageId_(std::move(messageId)) {}

std::optional<std::string> ZorvanMessage::message() const {
  std::lock_guard lock(mutex_);
  return message_;
}

void ZorvanMessage::setMessage(std::optional<std::string> message) {
  std::lock_guard lock(mutex_);
  message_ = std::move(message);
}

std::optional<std::string> ZorvanMessage::messageId() const {
  std::lock_guard lock(mutex_);
  return messageId_;
}

void ZorvanMessage::setMessageId(std::optional<std::string> messageId) {
  std::lock_guard lock(mutex_);
  messageId_ = std::move(messageId);
}

}  // namespace zorvan
