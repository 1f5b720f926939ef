/*
 * Feeds server-sent event text to EventStreamParser in pieces and checks the events handed to the
 * callback and the status of each feed. The parser keeps unfinished lines and events between
 * calls, so the cuts between pieces must not show in the result. The callback steers the reading:
 * true goes on, false stops it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/eventstream/EventStreamParser.h"

namespace zorvan::platform {
namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

// Feeds the text in pieces of the given size (0: whole) and collects the events.
Events read(const std::string& text, std::size_t piece, std::size_t maxEventBytes = 1024) {
  EventStreamParser parser(maxEventBytes);
  Events events;
  auto collect = [&](const ServerSentEvent& event) {
    events.emplace_back(event.event, event.data);
    return true;
  };
  // Also keeps the loop below moving, since a step of 0 would never reach the end of the text.
  if (piece == 0) piece = text.size();
  for (std::size_t at = 0; at < text.size(); at += piece) {
    EXPECT_EQ(parser.feed(std::string_view(text).substr(at, piece), collect), EventStreamParser::Status::ok);
  }
  return events;
}

std::string withEndings(std::string text, const std::string& ending) {
  std::string out;
  for (char c : text) out += c == '\n' ? ending : std::string(1, c);
  return out;
}

TEST(EventStreamParserTest, EveryLineEndingInPiecesOfAnySizeGivesTheSameEvents) {
  // Holds the odd cases side by side: a comment, a field with no space after its colon, an id, an
  // event with a name but no data, and a bare "data" line.
  const std::string stream =
      ": a comment\n"
      "event: put\n"
      "data: {\"path\":\"/\",\"data\":1}\n"
      "\n"
      "event:patch\n"
      "data: {\"path\":\"/a\",\n"
      "data: \"data\":{}}\n"
      "id: 7\n"
      "\n"
      "event: keep-alive\n"
      "data: null\n"
      "\n"
      "event: nothing-without-data\n"
      "\n"
      "data\n"
      "\n"
      "data: last\n"
      "\n";
  // Two data lines are joined by a line feed whatever ending the stream uses. The event without
  // data is not reported and its name does not pass to the next one, which is a "message" with
  // empty data.
  const Events expected{{"put", R"({"path":"/","data":1})"},
                        {"patch", "{\"path\":\"/a\",\n\"data\":{}}"},
                        {"keep-alive", "null"},
                        {"message", ""},
                        {"message", "last"}};
  for (const std::string ending : {"\n", "\r", "\r\n"}) {
    const std::string text = withEndings(stream, ending);
    // Whole, byte by byte (a CRLF split between two pieces included), and in uneven pieces.
    for (std::size_t piece : {0, 1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << "ending " << (ending == "\n" ? "LF" : ending == "\r" ? "CR" : "CRLF")
                                      << ", pieces of " << piece);
      EXPECT_EQ(read(text, piece), expected);
    }
  }
}

TEST(EventStreamParserTest, AnEventOverTheLimitEndsTheReadingAndAStopDropsTheRestOfThePiece) {
  EventStreamParser parser(16);
  int events = 0;
  auto count = [&](const ServerSentEvent&) {
    ++events;
    return true;
  };
  // "data: 0123456789" is exactly 16 bytes long, so a line that just reaches the limit still
  // passes.
  EXPECT_EQ(parser.feed("data: 0123456789\n\n", count), EventStreamParser::Status::ok);
  EXPECT_EQ(events, 1);
  // A line without an end grows over several pieces until it passes the limit.
  EXPECT_EQ(parser.feed("data: 01234", count), EventStreamParser::Status::ok);
  // 11 bytes are waiting from the piece before and 6 more make 17, one over the limit, though no
  // line end has been seen.
  EXPECT_EQ(parser.feed("567890", count), EventStreamParser::Status::tooLarge);
  // The refusal is final: a small, complete event afterwards gets the same status and does not
  // reach the callback.
  EXPECT_EQ(parser.feed("\n\ndata: x\n\n", count), EventStreamParser::Status::tooLarge);
  // Data lines of one event count together.
  EventStreamParser joined(16);
  // Each line has 14 bytes and would pass alone; only the event as a whole is too large.
  EXPECT_EQ(joined.feed("data: 01234567\ndata: 01234567\n", count), EventStreamParser::Status::tooLarge);
  EXPECT_EQ(events, 1);

  EventStreamParser stopping(1024);
  std::vector<std::string> seen;
  EXPECT_EQ(stopping.feed("data: 1\n\ndata: 2\n\ndata: 3\n\n",
                          [&](const ServerSentEvent& event) {
                            seen.push_back(event.data);
                            // The event that is answered with false has itself been delivered; the
                            // third, already in the same piece, is not.
                            return event.data != "2";
                          }),
            EventStreamParser::Status::stopped);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
}

}  // namespace
}  // namespace zorvan::platform
