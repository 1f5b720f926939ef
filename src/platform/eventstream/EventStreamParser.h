#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace zorvan::platform {

// One server-sent event: "event:" name and "data:" lines (joined by line breaks).
struct ServerSentEvent {
  std::string event = "message";
  std::string data;
};

// Reads the event-stream format from bytes as they arrive, in pieces of any size: a line ends with
// CR, LF or CRLF (also when the CR ends one piece and the LF starts the next); "event:" names the
// event, "data:" lines are joined with LF, a blank line dispatches an event that has data, and a
// line beginning with ":" is a comment. Other fields ("id", "retry") are ignored. Every byte is
// looked at once, however long a line grows across pieces.
class EventStreamParser {
 public:
  enum class Status {
    ok,        // every byte was read
    tooLarge,  // an event (its data and the line being read) outgrew the limit; nothing more is read
    stopped,   // the handler asked to stop; the rest of the piece was dropped
  };
  // Answers false to stop reading at once.
  using Handler = std::function<bool(const ServerSentEvent& event)>;

  explicit EventStreamParser(std::size_t maxEventBytes) : maxEventBytes_(maxEventBytes) {}

  Status feed(std::string_view bytes, const Handler& onEvent);

 private:
  // Handles one complete line; false when the handler asked to stop.
  bool line(std::string_view text, const Handler& onEvent);

  const std::size_t maxEventBytes_;
  std::string line_;  // the line being read, without its ending
  bool afterCarriageReturn_ = false;  // an LF now ends nothing: it completes a CRLF
  ServerSentEvent event_;
  bool hasData_ = false;
  bool failed_ = false;
};

}  // namespace zorvan::platform
