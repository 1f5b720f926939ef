/*
 * Drives an HTTP connection against an emulated service and checks both ends: what the service
 * received and what the caller got back. The execute() and upload() helpers start an asynchronous
 * call, run the main queue until its callback fires, and return a snapshot of the result. Tests
 * pick an answer by setting a fault for a path before the call, then look at the outcome, the
 * emulator's recorded requests or the captured log. Completions arrive on the main queue, which
 * moves only while the test pumps it, so a result has to be awaited before it is checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include <zorvan/ZorvanModelAccount.h>
#include <zorvan/ZorvanRequest.h>

#include "core/logging/ZorvanLogger.h"
#include "platform/network/Reachability.h"
#include "platform/runtime/RunLoop.h"
#include "support/EmulatorFixture.h"
#include "support/TempDirectory.h"

namespace zorvan {
namespace {

using emulator::Fault;
using emulator::Json;

// What a callback delivered. The call count exposes a completion that runs twice, which the flag
// alone would hide. Both optionals may stay empty together: an answer can succeed without giving a
// dictionary.
struct Outcome {
  bool done = false;
  int calls = 0;
  std::optional<Value> dictionary;
  std::optional<Error> error;
};

class ConnectionTest : public testing::EmulatorFixture {
 protected:
  std::string url(const std::string& path) const { return emulator_.baseUrl() + path; }

  Outcome execute(const std::string& address, const std::optional<std::string>& token,
                  const std::optional<Value>& parameters, const std::string& method) {
    // Shared with the callback by value, so an answer that comes after the wait has given up still
    // writes to live memory and not to a finished stack frame.
    auto outcome = std::make_shared<Outcome>();
    connection_->execute(address, token, parameters, method,
                         [outcome](const std::optional<Value>& dictionary, const std::optional<Error>& error) {
                           outcome->done = true;
                           ++outcome->calls;
                           outcome->dictionary = dictionary;
                           outcome->error = error;
                         });
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. After a
    // timeout the caller therefore gets an Outcome with done false and no calls.
    EXPECT_TRUE(waitFor(outcome->done)) << address;
    drainMain();  // a second call would show here
    return *outcome;
  }

  // Same pattern as execute(), but an upload's callback carries only an error, so the dictionary
  // of the returned Outcome stays empty.
  Outcome upload(const std::string& address, const std::optional<std::string>& token, const std::string& file) {
    auto outcome = std::make_shared<Outcome>();
    connection_->upload(address, token, file, [outcome](const std::optional<Error>& error) {
      outcome->done = true;
      ++outcome->calls;
      outcome->error = error;
    });
    EXPECT_TRUE(waitFor(outcome->done)) << address;
    drainMain();
    return *outcome;
  }

  // The counter is raised before use, giving upload-1, upload-2 and so on, so a second file in the
  // same test does not overwrite the first.
  std::string writeFile(const std::string& content) {
    return files_.write("upload-" + std::to_string(++filesWritten_), content);
  }

  emulator::Request lastRequest() {
    // Works on one copy of the recorded list. With no request recorded, the test is marked failed
    // and a default request is returned, since back() on an empty vector is undefined.
    auto requests = emulator_.requests();
    EXPECT_FALSE(requests.empty());
    return requests.empty() ? emulator::Request{} : requests.back();
  }

  testing::TempDirectory files_;
  int filesWritten_ = 0;
};

TEST_F(ConnectionTest, HeadersCarryTheVersionAndTheTokenOnlyWhenGiven) {
  const std::string file = writeFile("log");
  // An empty optional is an expectation too: that header must be missing. Token "abc" has to
  // arrive as "Bearer abc", and uploads carry the token but no SDK-Version. The lambdas capture by
  // reference and run inside this test, while the file path is still alive.
  struct Case {
    const char* name;
    std::function<void()> send;
    std::optional<std::string> sdkVersion;
    std::optional<std::string> authorization;
  } cases[] = {
      {"GET without token", [&] { execute(url("/account/api/auth/user_game"), std::nullopt, std::nullopt, "GET"); },
       "1.54.5", std::nullopt},
      {"GET with token", [&] { execute(url("/account/api/auth/user_game"), "abc", std::nullopt, "GET"); }, "1.54.5",
       "Bearer abc"},
      {"POST with token", [&] { execute(url("/account/api/auth/mobile_flash"), "t-1", Value{{"a", 1}}, "POST"); },
       "1.54.5", "Bearer t-1"},
      {"DELETE without token", [&] { execute(url("/account/api/auth/logout"), std::nullopt, std::nullopt, "DELETE"); },
       "1.54.5", std::nullopt},
      {"upload with token", [&] { upload(url("/account/api/mobile_log"), "up-7", file); }, std::nullopt,
       "Bearer up-7"},
      {"upload without token", [&] { upload(url("/account/api/mobile_log"), std::nullopt, file); }, std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.send();
    // send() returns only after the answer has been delivered, so the newest recorded request
    // belongs to this row.
    auto request = lastRequest();
    EXPECT_EQ(request.header("SDK-Version"), c.sdkVersion);
    EXPECT_EQ(request.header("Authorization"), c.authorization);
  }
}

TEST_F(ConnectionTest, MethodChoosesBodyOrQuery) {
  // POST and DELETE put the parameters in a JSON body; other method names put them in the query.
  // Query keys come out sorted, whatever order they were given in, and each pair ends with "&",
  // even the last. A list is sent as JSON text and then percent-encoded: {"ids", {"-"}} becomes
  // ["-"] and goes out as ids=%5B%22-%22%5D. Without parameters the bare "?" remains.
  struct Case {
    std::string method;
    std::optional<Value> parameters;
    std::string sentMethod;
    std::string target;              // path and query as the service saw them
    std::optional<Json> body;        // none: no body at all
  } cases[] = {
      {"POST", Value{{"client_id", "c"}, {"n", 7}, {"on", true}, {"list", {"a", "b"}}}, "POST", "/monitoring/events",
       Json{{"client_id", "c"}, {"n", 7}, {"on", true}, {"list", {"a", "b"}}}},
      {"DELETE", Value{{"client_id", "my game"}}, "DELETE", "/monitoring/events", Json{{"client_id", "my game"}}},
      {"POST", std::nullopt, "POST", "/monitoring/events", std::nullopt},
      {"DELETE", std::nullopt, "DELETE", "/monitoring/events", std::nullopt},
      {"GET", std::nullopt, "GET", "/monitoring/events?", std::nullopt},
      {"GET", Value::object(), "GET", "/monitoring/events?", std::nullopt},
      {"GET", Value{{"a", "b c"}, {"k&", "=v"}, {"flag", false}, {"n", 42}, {"ids", {"-"}}, {"u", "й"}}, "GET",
       "/monitoring/events?a=b%20c&flag=false&ids=%5B%22-%22%5D&k%26=%3Dv&n=42&u=%D0%B9&", std::nullopt},
      // Only the exact upper-case names send a body.
      {"post", Value{{"x", "1"}}, "GET", "/monitoring/events?x=1&", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    execute(url("/monitoring/events"), std::nullopt, c.parameters, c.method);
    auto request = lastRequest();
    EXPECT_EQ(request.method, c.sentMethod);
    EXPECT_EQ(request.target, c.target);
    // The JSON is compared as a parsed value, so key order in the body does not matter. A row
    // without a body requires zero bytes, not an empty object.
    if (c.body) {
      EXPECT_EQ(request.json(), c.body);
      EXPECT_EQ(request.header("Content-Type"), "application/json");
    } else {
      EXPECT_EQ(request.body, "");
    }
  }
}

TEST_F(ConnectionTest, AnswersMapToDictionaryOrError) {
  // On a 2xx status an object becomes the dictionary, text/html is wrapped whole under "data", and
  // an array, an empty body or broken JSON gives neither dictionary nor error. On a failure
  // status, a missing or non-integer error_code becomes -1 and a missing or non-text message
  // becomes "nil"; a body that is no object gives "unknown error". A content type outside the
  // accepted ones is an error even with status 200.
  struct Case {
    const char* name;
    Fault fault;
    std::optional<Value> dictionary;
    // Empty means the row expects success; the description is then not looked at.
    std::optional<std::int64_t> code;
    std::string description;  // the error's description, or a part of it for transport failures
  } cases[] = {
      {"200 object", Fault::answer(200, R"({"x":1})"), Value{{"x", 1}}, {}, ""},
      {"201 object", Fault::answer(201, R"({"id":"a"})"), Value{{"id", "a"}}, {}, ""},
      {"204 empty", Fault::answer(204, "", ""), std::nullopt, {}, ""},
      {"200 empty", Fault::answer(200, ""), std::nullopt, {}, ""},
      {"200 with charset", Fault::answer(200, R"({"x":2})", "application/json; charset=utf-8"), Value{{"x", 2}}, {}, ""},
      {"200 octet-stream", Fault::answer(200, R"({"x":3})", "application/octet-stream"), Value{{"x", 3}}, {}, ""},
      {"200 JSON array", Fault::answer(200, "[1,2]"), std::nullopt, {}, ""},
      {"200 malformed JSON", Fault::malformedBody(), std::nullopt, {}, ""},
      {"200 text/html country", Fault::answer(200, "RU", "text/html"), Value{{"data", "RU"}}, {}, ""},
      {"200 text/html with quotes", Fault::answer(200, "say \"hi\" \\ now\nnext", "text/html"),
       Value{{"data", "say \"hi\" \\ now\nnext"}}, {}, ""},
      {"200 text/html that looks like keys", Fault::answer(200, R"(RU", "admin": "true)", "text/html"),
       Value{{"data", R"(RU", "admin": "true)"}}, {}, ""},
      {"200 text/html not UTF-8", Fault::answer(200, "\xff\xfe", "text/html"), std::nullopt, {}, ""},
      {"400 server error", Fault::error(400, 2022790, "social busy"), std::nullopt, 2022790, "social busy"},
      {"401 code as text", Fault::answer(401, R"({"error_code":"12","error_message":"bad"})"), std::nullopt, -1, "bad"},
      {"403 message not text", Fault::answer(403, R"({"error_code":20840,"error_message":5})"), std::nullopt, 20840,
       "nil"},
      {"404 object without keys", Fault::answer(404, "{}"), std::nullopt, -1, "nil"},
      {"500 text/html page", Fault::answer(500, "<html>oops</html>", "text/html"), std::nullopt, -1, "unknown error"},
      {"500 JSON array", Fault::answer(500, "[1]"), std::nullopt, -1, "unknown error"},
      {"500 empty", Fault::answer(500, ""), std::nullopt, -1, "unknown error"},
      {"200 text/plain", Fault::answer(200, "RU", "text/plain"), std::nullopt, -1, "content-type"},
      {"500 text/plain", Fault::answer(500, "oops", "text/plain"), std::nullopt, -1, "content-type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_.setFault("/geoip", c.fault);
    auto outcome = execute(url("/geoip"), std::nullopt, std::nullopt, "GET");
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.dictionary, c.dictionary);
    if (!c.code) {
      // The streamed text is evaluated only when the expectation fails, which is when an error
      // exists, so the dereference does not touch an empty optional.
      EXPECT_FALSE(outcome.error) << outcome.error->localizedDescription();
      continue;
    }
    // Fatal on purpose: the lines below dereference the error.
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain(), kZorvanErrorDomain);
    EXPECT_EQ(outcome.error->code(), *c.code);
    // A substring search, because the wording around "content-type" belongs to the transport. For
    // the other rows it accepts the full description as well.
    EXPECT_NE(outcome.error->localizedDescription().find(c.description), std::string::npos)
        << outcome.error->localizedDescription();
  }
}

TEST_F(ConnectionTest, FailuresAndUnparsableBodiesAreLogged) {
  struct Case {
    Fault fault;
    std::vector<std::string> lines;  // fragments, in order
  } cases[] = {
      // The parser's complaint (kind and position, never the body) comes first, then the failure.
      {Fault::answer(500, "<html>oops</html>", "text/html"),
       {"Zorvan error: HTTP request error description-malformed JSON at byte ",
        "Zorvan error: HTTP request error description-unknown error, kode--1"}},
      {Fault::error(400, 77, "nope"), {"Zorvan error: HTTP request error description-nope, kode-77"}},
      {Fault::malformedBody(), {"Zorvan error: HTTP request error description-malformed JSON at byte "}},
      {Fault::answer(200, "[1]"), {}},
  };
  for (const auto& c : cases) {
    emulator_.setFault("/geoip", c.fault);
    // Drops the lines of earlier rows, so the exact count below covers a single request.
    log_->clear();
    execute(url("/geoip"), std::nullopt, std::nullopt, "GET");
    auto lines = log_->lines();
    // One more than the row lists, for the request line that comes first. It is fatal because the
    // loop indexes lines[i + 1]. The "[1]" row expects the request line alone: valid JSON that is
    // no object is not reported.
    ASSERT_EQ(lines.size(), c.lines.size() + 1);
    // The logged address ends in "?" even without parameters, just like the target that is sent.
    EXPECT_EQ(lines[0], "Zorvan HTTP request " + url("/geoip") + "?");
    // rfind with position 0 can match only at the start, so this is a prefix test. The byte
    // position that follows the parser's message is left open.
    for (std::size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(lines[i + 1].rfind(c.lines[i], 0), 0u) << lines[i + 1];
  }
}

TEST_F(ConnectionTest, UploadSendsFileAndDeviceIdAndSucceedsOnlyOn201) {
  const std::string file = writeFile("line one\nline two\n");
  // Only status 201 counts as success: a 200 with a JSON object is reported as code -1 and "nil",
  // because the object has no error keys. A row without a fault gets the emulator's own answer.
  struct Case {
    const char* name;
    std::optional<Fault> fault;
    std::optional<std::string> deviceId;
    std::optional<std::int64_t> code;
    std::string description;
  } cases[] = {
      {"201 from the service", std::nullopt, "6F1C2A53-9D4E-4B7A-8E21-3C5D7F90A1B2", {}, ""},
      {"201 without device id", std::nullopt, std::nullopt, {}, ""},
      {"200 is a failure", Fault::answer(200, R"({"ok":true})"), "D-1", -1, "nil"},
      {"500 with server error", Fault::error(500, 31, "disk full"), "D-1", 31, "disk full"},
      {"500 page", Fault::answer(500, "<p>", "text/html"), "D-1", -1, "unknown error"},
      // No content-type check on uploads.
      {"201 as plain text", Fault::answer(201, "stored", "text/plain"), "D-1", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the emulator's own behaviour, so a row without a fault cannot inherit
    // one from the row before.
    emulator_.clearFaults();
    if (c.fault) emulator_.setFault("/account/api/mobile_log", *c.fault);
    device_->setIdentifierForVendor(c.deviceId);
    auto outcome = upload(url("/account/api/mobile_log"), std::nullopt, file);
    EXPECT_EQ(outcome.calls, 1);
    if (c.code) {
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->code(), *c.code);
      // Compared in full, unlike in the execute() table, since these descriptions come from the
      // answer's body or from fixed texts.
      EXPECT_EQ(outcome.error->localizedDescription(), c.description);
    } else {
      EXPECT_FALSE(outcome.error);
    }
    auto request = lastRequest();
    EXPECT_EQ(request.method, "POST");
    // A missing part is a null pointer, so its presence is settled before any field is read.
    ASSERT_NE(request.part("file"), nullptr);
    // The service sees the fixed name "file", not the name under which writeFile() stored it.
    EXPECT_EQ(request.part("file")->fileName, "file");
    EXPECT_EQ(request.part("file")->contentType, "text/plain");
    EXPECT_EQ(request.part("file")->data, "line one\nline two\n");
    if (c.deviceId) {
      ASSERT_NE(request.part("device_id"), nullptr);
      EXPECT_EQ(request.part("device_id")->data, *c.deviceId);
      // The empty file name shows that the id travels as an ordinary form field and not as a
      // second file.
      EXPECT_EQ(request.part("device_id")->fileName, "");
    } else {
      EXPECT_EQ(request.part("device_id"), nullptr);
    }
    // Catches extra parts: the file and the id make two, and without an id the file is alone. An
    // absent id leaves its part out instead of sending it empty.
    EXPECT_EQ(request.parts.size(), c.deviceId ? 2u : 1u);
  }
}

TEST_F(ConnectionTest, UnreadableUploadFileReportsTheReadError) {
  // The failure happens before anything is sent. It surfaces as a POSIX error whose code is the
  // errno value, not as the library's own domain with -1.
  auto outcome = upload(url("/account/api/mobile_log"), "t", "/nonexistent/zorvan/log.txt");
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.error->domain(), "NSPOSIXErrorDomain");
  EXPECT_EQ(outcome.error->code(), ENOENT);
  EXPECT_TRUE(log_->contains("Zorvan error:  description-could not read /nonexistent/zorvan/log.txt"));
  EXPECT_TRUE(emulator_.requests().empty());
  // The request line is logged only once the file is open and the request under way.
  EXPECT_FALSE(log_->contains("/account/api/mobile_log"));
}

TEST_F(ConnectionTest, DroppedConnectionIsATransportFailureAndTheConnectionStaysUsable) {
  // The lambda is called on the spot, only to adjust the fault before it is handed over. Limiting
  // it to one use lets the second request to the same path get the normal answer, which shows that
  // the connection survived the drop.
  emulator_.setFault("/geoip", [] {
    auto f = Fault::droppedConnection();
    f.times = 1;
    return f;
  }());
  auto dropped = execute(url("/geoip"), std::nullopt, std::nullopt, "GET");
  ASSERT_TRUE(dropped.error);
  EXPECT_EQ(dropped.error->code(), -1);
  EXPECT_FALSE(dropped.error->localizedDescription().empty());
  EXPECT_TRUE(log_->contains("Zorvan error: HTTP request error description-"));

  auto next = execute(url("/geoip"), std::nullopt, std::nullopt, "GET");
  EXPECT_FALSE(next.error);
  // The emulator's own answer here is the text RU, which arrives wrapped under "data".
  EXPECT_EQ(next.dictionary, (Value{{"data", "RU"}}));

  const std::string file = writeFile("x");
  emulator_.setFault("/account/api/mobile_log", Fault::droppedConnection());
  // The dropped GET above has already logged "HTTP request error", so without this the last check
  // would find that older line.
  log_->clear();
  // The local variable hides the member function of the same name from its own initializer
  // onwards, so the call needs "this->".
  auto upload = this->upload(url("/account/api/mobile_log"), std::nullopt, file);
  ASSERT_TRUE(upload.error);
  EXPECT_EQ(upload.error->code(), -1);
  EXPECT_FALSE(log_->contains("HTTP request error"));  // upload failures are not logged
}

TEST_F(ConnectionTest, SlowAnswerTimesOut) {
  // The first value limits connecting, the second the whole request. The 300 ms total runs out
  // long before the 120 s delay, so the failure can only be the timeout.
  connection_->setTimeouts({std::chrono::seconds(2), std::chrono::milliseconds(300)});
  emulator_.setFault("/geoip", Fault::delayed(std::chrono::seconds(120)));
  auto outcome = execute(url("/geoip"), std::nullopt, std::nullopt, "GET");
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code(), -1);
  EXPECT_NE(outcome.error->localizedDescription().find("timed out"), std::string::npos)
      << outcome.error->localizedDescription();
}

TEST_F(ConnectionTest, InvalidAddressOrUnencodableBodyFailsOnTheMainQueue) {
  // Each row fails before a request is made: a space in the address, a scheme other than HTTP, a
  // string that is not UTF-8 and so has no JSON form, and an array where an object of parameters
  // is expected.
  struct Case {
    std::string address;
    std::optional<Value> parameters;
    std::string method;
  } cases[] = {
      {url("/geo ip"), std::nullopt, "GET"},
      {"ftp://127.0.0.1/file", std::nullopt, "GET"},
      {url("/monitoring/events"), Value{{"name", "\xff\xfe"}}, "POST"},
      {url("/monitoring/events"), Value::array({1, 2}), "POST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    bool calledAtOnce = false;
    Outcome outcome;
    connection_->execute(c.address, std::nullopt, c.parameters, c.method,
                         [&](const std::optional<Value>& dictionary, const std::optional<Error>& error) {
                           outcome.done = true;
                           outcome.dictionary = dictionary;
                           outcome.error = error;
                         });
    // Taken before the main queue gets a chance to run. If the callback had been called inside
    // execute(), the flag would already be set; callers may rely on it coming later.
    calledAtOnce = outcome.done;
    EXPECT_FALSE(calledAtOnce);
    ASSERT_TRUE(waitFor(outcome.done));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), -1);
  }
  EXPECT_TRUE(emulator_.requests().empty());
}

TEST_F(ConnectionTest, WithoutNetworkEverythingIsRefusedBeforeTheCallReturns) {
  platform::setReachabilityOverride(false);
  const std::string file = writeFile("x");
  std::optional<Error> executeError, uploadError;
  // A refusal for lack of network is delivered inside the call, unlike an invalid address, which
  // is reported later through the main queue. Hence the result is checked without any waiting.
  connection_->execute(url("/geoip"), "t", std::nullopt, "GET",
                       [&](const std::optional<Value>&, const std::optional<Error>& e) { executeError = e; });
  ASSERT_TRUE(executeError);
  connection_->upload(url("/account/api/mobile_log"), "t", file, [&](const std::optional<Error>& e) { uploadError = e; });
  ASSERT_TRUE(uploadError);
  for (const auto& e : {*executeError, *uploadError}) {
    EXPECT_EQ(e.domain(), kZorvanErrorDomain);
    EXPECT_EQ(e.code(), 9);
    EXPECT_EQ(e.localizedDescription(), "problems with an internet connection");
  }
  // One line for each refusal and nothing else: a refused call does not log a request line.
  EXPECT_EQ(log_->lines(), (std::vector<std::string>{
                               "Zorvan error: HTTP error description-problems with an internet connection, kode-9",
                               "Zorvan error: HTTP error description-problems with an internet connection, kode-9",
                           }));
  // The condition never becomes true, so this simply runs the main queue for 100 ms, giving a
  // request that slipped out time to reach the emulator.
  runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(emulator_.requests().empty());
}

TEST_F(ConnectionTest, LateAnswerAfterTheOwnerIsGoneIsHarmless) {
  // An owner (a service) holds the connection and is reached by the answer only weakly.
  struct Owner {
    std::shared_ptr<ZorvanHttpConnection> connection;
    int answers = 0;
  };
  // This is the only strong reference to the owner, and the owner holds the only one this test has
  // to the connection. A separate connection is made because the fixture keeps its own alive.
  auto owner = std::make_shared<Owner>();
  owner->connection = std::make_shared<ZorvanHttpConnection>(std::make_shared<ZorvanLogger>(),
                                                             std::make_shared<ZorvanConnectionManager>(), client_);
  // Long enough for the owner to be released while the request is still under way.
  emulator_.setFault("/geoip", Fault::delayed(std::chrono::milliseconds(200)));
  bool called = false;
  bool ownerWasGone = false;
  owner->connection->execute(url("/geoip"), std::nullopt, std::nullopt, "GET",
                             [weak = std::weak_ptr<Owner>(owner), &called, &ownerWasGone](
                                 const std::optional<Value>& dictionary, const std::optional<Error>&) {
                               called = true;
                               auto alive = weak.lock();
                               ownerWasGone = !alive;
                               if (alive) ++alive->answers;
                               EXPECT_EQ(dictionary, (Value{{"data", "RU"}}));
                             });
  owner.reset();  // the connection goes with it
  // The callback still has to run, and with its dictionary, although the connection it was given
  // to no longer exists. Only the weak pointer tells it that the owner has gone.
  ASSERT_TRUE(waitFor(called));
  EXPECT_TRUE(ownerWasGone);
}

TEST_F(ConnectionTest, ShutdownWithRequestsInFlightDropsThemWithoutHanging) {
  // Far longer than any wait below, so no answer can arrive before the shutdown however slow the
  // machine; the emulator cuts the delay short when it stops.
  emulator_.setFault("/geoip", Fault::delayed(std::chrono::seconds(120)));
  int calls = 0;
  for (int i = 0; i < 3; ++i) {
    connection_->execute(url("/geoip"), std::nullopt, std::nullopt, "GET",
                         [&](const std::optional<Value>&, const std::optional<Error>&) { ++calls; });
  }
  // Waits until the service has seen all three; otherwise the shutdown might meet requests that
  // had not yet been sent.
  ASSERT_TRUE(runUntil([&] { return emulator_.requests().size() == 3; }, std::chrono::seconds(30))) << emulator_.requests().size();
  const auto started = std::chrono::steady_clock::now();
  client_->shutdown();
  // Half the 120 s delay: a shutdown that waited for the answers would overrun it, while a slow
  // machine still has ample room.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));  // did not wait for the answers
  runUntil([] { return false; }, std::chrono::milliseconds(100));
  // Dropped requests do not call back at all, not even with an error. The pumping above would have
  // delivered such a call.
  EXPECT_EQ(calls, 0);

  // After shutdown a request fails on the main queue instead of hanging.
  Outcome after;
  connection_->execute(url("/geoip"), std::nullopt, std::nullopt, "GET",
                       [&](const std::optional<Value>&, const std::optional<Error>& e) {
                         after.done = true;
                         after.error = e;
                       });
  ASSERT_TRUE(waitFor(after.done));
  ASSERT_TRUE(after.error);
  EXPECT_EQ(after.error->code(), -1);
}

TEST_F(ConnectionTest, RequestHandsBackItsOwnModel) {
  auto token = emulator_.account().signInGuest("DEVICE-1");
  struct Case {
    const char* name;
    std::optional<Fault> fault;
    bool filled;
    // Three states: empty when no dictionary came and parsing was not attempted, false when
    // parsing ran but user_game_id was missing, true when the model was filled. Neither of the
    // first two is an error.
    std::optional<bool> complete;
  } cases[] = {
      {"account answer", std::nullopt, true, true},
      {"204 leaves the model as made", Fault::answer(204, "", ""), false, std::nullopt},
      {"answer without user_game_id", Fault::answer(200, R"({"portal_id":0})"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emulator_.clearFaults();
    if (c.fault) emulator_.setFault("/account/api/auth/user_game", *c.fault);
    auto model = std::make_shared<ZorvanModelAccount>();
    auto request = std::make_shared<ZorvanRequest>(model, connection_, url("/account/api/auth/user_game"),
                                                   std::nullopt, "GET", token);
    bool done = false;
    std::shared_ptr<ZorvanModel> received;
    request->execute([&](const std::shared_ptr<ZorvanModel>& m, const std::optional<Error>& e) {
      done = true;
      received = m;
      EXPECT_FALSE(e);
    });
    ASSERT_TRUE(waitFor(done));
    // Compares pointers: the caller receives the very object passed to the request, not a copy.
    EXPECT_EQ(received, model);
    EXPECT_EQ(model->userGameId() != 0, c.filled);
    EXPECT_EQ(request->parsedCompletely(), c.complete);
  }
}

// A model that notes whether it was filled on the main queue.
class NotingModel final : public ZorvanModel {
 public:
  bool parse(const Value& dictionary) override {
    filledOnMain = platform::isMainThread();
    filled = dictionary.contains("user_game_id");
    return filled;
  }
  // Atomic because parse() writes from another thread. The flag starts as true, so a later check
  // for false can pass only if parse() really ran, and off the main queue.
  std::atomic<bool> filledOnMain{true};
  std::atomic<bool> filled{false};
};

// A plain GET with its optional fields left empty, for tests that use executeCall() directly in
// order to pass a preparation step.
std::shared_ptr<const ZorvanHttpCall> getCall(const std::string& address) {
  return std::make_shared<const ZorvanHttpCall>(ZorvanHttpCall{address, std::nullopt, std::nullopt, "GET"});
}

// The main queue only hands over what is ready: the answer is mapped, the model filled and the
// caller's preparation run where the answer is read.
TEST_F(ConnectionTest, AnswersAreReadAndModelsFilledOffTheMainQueue) {
  auto token = emulator_.account().signInGuest("DEVICE-1");
  auto model = std::make_shared<NotingModel>();
  auto request = std::make_shared<ZorvanRequest>(model, connection_, url("/account/api/auth/user_game"),
                                                 std::nullopt, "GET", token);
  bool done = false;
  bool completedOnMain = false;
  request->execute([&](const std::shared_ptr<ZorvanModel>& received, const std::optional<Error>& error) {
    done = true;
    completedOnMain = platform::isMainThread();
    EXPECT_EQ(received, model);
    EXPECT_FALSE(error);
  });
  ASSERT_TRUE(waitFor(done));
  EXPECT_TRUE(completedOnMain);
  EXPECT_TRUE(model->filled);
  EXPECT_FALSE(model->filledOnMain);
  EXPECT_EQ(request->parsedCompletely(), true);

  // A preparation that takes the dictionary leaves the main queue none to copy or free.
  std::atomic<bool> preparedOnMain{true};
  std::optional<Value> taken;
  // Starts with a value, so finding it empty afterwards proves that the completion ran and
  // received no dictionary.
  std::optional<Value> delivered = Value("not called");
  bool answered = false;
  connection_->executeCall(
      getCall(url("/geoip")),
      [&](std::optional<Value>& dictionary, std::optional<Error>&) {
        preparedOnMain = platform::isMainThread();
        // A plain move would leave the optional engaged with a moved-from value. The exchange also
        // empties it, and that emptiness is what the completion then sees.
        taken = std::exchange(dictionary, std::nullopt);
      },
      [&](const std::optional<Value>& dictionary, const std::optional<Error>&) {
        answered = true;
        delivered = dictionary;
      });
  ASSERT_TRUE(waitFor(answered));
  EXPECT_FALSE(preparedOnMain);
  EXPECT_EQ(taken, (Value{{"data", "RU"}}));
  EXPECT_FALSE(delivered);
}

// A large answer is read on a background thread, not by the HTTP worker: were it read there, no
// other answer could arrive meanwhile, and this one's preparation waits for another's delivery.
TEST_F(ConnectionTest, ReadingALargeAnswerHoldsUpNoOtherAnswer) {
  const std::string path = "/params/api/get/Large_ios_params";
  // The body is one object whose string value holds 1 << 20, or 1,048,576, characters.
  emulator_.setFault(path, Fault::answer(200, R"({"k":")" + std::string(1 << 20, 'a') + R"("})"));
  std::atomic<bool> reading{false};
  std::atomic<bool> otherDelivered{false};
  std::atomic<bool> otherCameMeanwhile{false};
  bool largeDone = false;
  connection_->executeCall(
      getCall(url(path)),
      [&](std::optional<Value>& dictionary, std::optional<Error>&) {
        reading = true;
        // Holds the preparation until the other answer has been delivered, for at most 2000 × 5
        // ms, about 10 s. The limit turns a blocked worker into a failed check instead of a hang.
        for (int i = 0; i < 2000 && !otherDelivered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        otherCameMeanwhile = otherDelivered.load();
        EXPECT_TRUE(dictionary && dictionary->contains("k"));
      },
      [&](const std::optional<Value>&, const std::optional<Error>&) { largeDone = true; });
  // The second request may start only once the preparation is occupied; sent sooner, it could
  // finish first and prove nothing.
  ASSERT_TRUE(runUntil([&] { return reading.load(); }));
  connection_->executeCall(getCall(url("/geoip")), nullptr,
                           [&](const std::optional<Value>&, const std::optional<Error>&) { otherDelivered = true; });
  // The main queue has to be pumped here, since it delivers the other answer that the preparation
  // is waiting for. The 30 s exceed the loop's own limit.
  ASSERT_TRUE(runUntil([&] { return largeDone; }, std::chrono::seconds(30)));
  EXPECT_TRUE(otherCameMeanwhile);
}

}  // namespace
}  // namespace zorvan
