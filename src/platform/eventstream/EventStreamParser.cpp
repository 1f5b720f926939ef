/*
 * Cuts incoming bytes into lines and builds events from them. feed() finds the line endings and
 * keeps an unfinished line in line_ for the next call; line() interprets each finished one and
 * hands over the event at a blank line. Once the limit is passed, the parser stays failed.
 */
#include "platform/eventstream/EventStreamParser.h"

namespace zorvan::platform {

EventStreamParser::Status EventStreamParser::feed(std::string_view bytes, const Handler& onEvent) {
  if (failed_) return Status::tooLarge;
  std::size_t position = 0;
  while (position < bytes.size()) {
    if (afterCarriageReturn_) {
      afterCarriageReturn_ = false;
      if (bytes[position] == '\n') {
        ++position;
        continue;
      }
    }
    const std::size_t end = bytes.find_first_of("\r\n", position);
    const std::string_view piece = bytes.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
    // Checked before anything is appended, field names included: with a limit of 10, 6 bytes of
    // data and a 5-byte piece make 11 and fail.
    if (line_.size() + piece.size() + event_.data.size() > maxEventBytes_) {
      failed_ = true;
      line_.clear();
      event_ = ServerSentEvent{};
      return Status::tooLarge;
    }
    if (end == std::string_view::npos) {
      line_.append(piece);
      break;
    }
    afterCarriageReturn_ = bytes[end] == '\r';
    position = end + 1;
    bool goOn;
    // A line that lies whole within this piece is parsed in place, without a copy.
    if (line_.empty()) {
      goOn = line(piece, onEvent);
    } else {
      line_.append(piece);
      const std::string whole = std::move(line_);
      line_.clear();
      goOn = line(whole, onEvent);
    }
    if (!goOn) return Status::stopped;
  }
  return Status::ok;
}

bool EventStreamParser::line(std::string_view text, const Handler& onEvent) {
  if (text.empty()) {
    bool goOn = true;
    if (hasData_ && onEvent) {
      if (event_.event.empty()) event_.event = "message";
      goOn = onEvent(event_);
    }
    // Reset even without data, so a name given by "event:" does not carry over to the next event.
    event_ = ServerSentEvent{};
    hasData_ = false;
    return goOn;
  }
  if (text.front() == ':') return true;  // a comment
  const auto colon = text.find(':');
  const std::string_view field = text.substr(0, colon);
  std::string_view value = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
  // Drops a single space only: "data:  x" keeps one before the x.
  if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (field == "event") {
    event_.event.assign(value);
  } else if (field == "data") {
    if (hasData_) event_.data += '\n';
    event_.data.append(value);
    hasData_ = true;
  }
  return true;
}

}  // namespace zorvan::platform
