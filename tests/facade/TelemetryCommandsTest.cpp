/*
 * Drives the public diagnostics commands with the real Sentry, crash report and log collector
 * services behind them. What is sent ends up at the emulator and is read back once the deliveries
 * have finished; crash log lines are read from the process-wide crash context, and screens and log
 * entries from the timeline. Each test begins with startWithDiagnostics, which registers the real
 * services in the container, and TearDown waits for their deliveries before the fixture is taken
 * down.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <stdexcept>

#include <zorvan/ZorvanSDK.h>

#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "platform/crash/CrashHandler.h"
#include "support/facade/FacadeFixture.h"
#include "telemetry/crash/ZorvanCrashReport.h"
#include "telemetry/crash/ZorvanSentry.h"
#include "telemetry/logs/ZorvanLogCollector.h"

namespace zorvan {
namespace {

using testing::FacadeFixture;

// A capture whose file cannot be made, with no errno to explain it.
class FailingLogRedirector : public ZorvanLogRedirector {
 public:
  bool createLogFile(const std::string&) override {
    // With errno at zero there is no system message to show, which leads to the "unknown error"
    // text expected in the last test.
    errno = 0;
    return false;
  }
};

// The facade over the real diagnostics services: Sentry and the crash reports go to the emulator
// (no signal handler is installed in the test's process).
class TelemetryCommandsTest : public FacadeFixture {
 protected:
  // The order matters: the DSN goes into the info before the facade starts, because ZorvanSentry
  // is given the configuration resolved afterwards. The services are also kept as members, so that
  // a test waits on the same instances the commands use.
  void startWithDiagnostics(Value info = gameInfo()) {
    info["ZorvanDsnSentry"] = emulator::SentryService::dsn(emulator_->baseUrl());
    startFacade(info);
    sentry_ = std::make_shared<ZorvanSentry>(container_->resolve<ZorvanJsonConfigProtocol>(),
                                             container_->resolve<ZorvanLoggerProtocol>());
    container_->registerService<ZorvanSentryProtocol>([sentry = sentry_](Container&) { return sentry; });
    crash_ = std::make_shared<ZorvanCrashReport>(nullptr);
    container_->registerService<ZorvanCrashReportProtocol>([crash = crash_](Container&) { return crash; });
  }
  // Deliveries still under way are awaited while the fixture is up. The pointers are tested
  // because a test may end before they were created.
  void TearDown() override {
    if (sentry_) sentry_->waitForDelivery(std::chrono::seconds(10));
    if (crash_) crash_->waitForUploads(std::chrono::seconds(10));
    sentry_.reset();
    crash_.reset();
    FacadeFixture::TearDown();
  }
  static std::string lastCrashLogLine() {
    auto log = platform::CrashHandler::context().log;
    return log.empty() ? std::string() : log.back();
  }

  std::shared_ptr<ZorvanSentry> sentry_;
  std::shared_ptr<ZorvanCrashReport> crash_;
};

TEST_F(TelemetryCommandsTest, SentryCommandsReachTheServiceAsOneEnvelopeEachAndNothingForNone) {
  startWithDiagnostics();
  ASSERT_TRUE(launch());
  // The game passes an sdk_version of its own, which must not win: the event is expected to carry
  // 1.54.5 instead of 0.0.
  ZorvanSDK::trackSentryWithEvent("level_up", Value{{"level", 3}, {"sdk_version", "0.0"}});
  ZorvanSDK::trackSentryWithError(Error::make(23, "payment processing"));
  ZorvanSDK::trackSentryWithException(std::make_exception_ptr(std::runtime_error("boom")));
  // Neither an absent error nor a null exception makes an event, so five commands leave three
  // envelopes.
  ZorvanSDK::trackSentryWithError(std::nullopt);
  ZorvanSDK::trackSentryWithException(nullptr);
  ASSERT_TRUE(sentry_->waitForDelivery(std::chrono::seconds(10)));

  auto events = emulator_->sentry().events();
  ASSERT_EQ(events.size(), 3u);
  int seen = 0;
  for (const auto& event : events) {
    if (event.contains("logentry")) {
      ++seen;
      EXPECT_EQ(event["logentry"]["formatted"], "level_up");
      EXPECT_EQ(event["extra"]["level"], 3);
      EXPECT_EQ(event["extra"]["sdk_version"], "1.54.5");
    } else if (event["exception"]["values"][0]["type"] == kZorvanErrorDomain) {
      ++seen;
      EXPECT_NE(event["exception"]["values"][0]["value"].get<std::string>().find("(Code: 23)"), std::string::npos);
    } else {
      ++seen;
      EXPECT_EQ(event["exception"]["values"][0]["value"], "boom");
    }
  }
  EXPECT_EQ(seen, 3);
}

TEST_F(TelemetryCommandsTest, CrashLogLinesTravelWithTheNextReportAndTheFatalCommandSendsNothing) {
  startWithDiagnostics();
  ZorvanSDK::crashReportFatal();
  // crashLog takes its text literally, so placeholders come through unchanged. crashLogv fills
  // them: 12.25 with %.1f gives 12.2, since the value lies exactly halfway and the tie goes to the
  // even digit.
  ZorvanSDK::crashLog("Game", "loaded 100%d %@ %s");
  ZorvanSDK::crashLogv("level %d of %@ took %.1f s", {Value(3), Value("forest"), Value(12.25)});
  ASSERT_TRUE(crash_->waitForUploads(std::chrono::seconds(10)));
  EXPECT_TRUE(emulator_->crashes().reports().empty());

  crash_->recordError(Error::make(-1, "after the lines"));
  ASSERT_TRUE(crash_->waitForUploads(std::chrono::seconds(10)));
  auto reports = emulator_->crashes().reports();
  ASSERT_EQ(reports.size(), 1u);
  const Value& log = reports[0]["log"];
  // The crash log belongs to the process and may hold earlier lines, so only the last two are
  // compared.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Game: loaded 100%d %@ %s");
  EXPECT_EQ(log.back(), "level 3 of forest took 12.2 s");
}

// Each placeholder takes its own argument only when the value fits it; what does not fit, or is
// missing, stays as written, and nothing reaches a C formatter with an argument it does not describe.
TEST_F(TelemetryCommandsTest, CrashLogvFillsTheGamesFormatOnlyFromFittingValues) {
  startWithDiagnostics();
  // Taken as a width, this minimum cannot be negated without overflow. Printed with %d and %u, it
  // and the maximum below must appear in full, although the format carries no 64-bit length
  // modifier.
  const Value minimum = std::numeric_limits<std::int64_t>::min();
  const Value huge = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* format;
    std::vector<Value> arguments;
    // Null where the exact text is left open and just the length limit is checked.
    const char* line;
  };
  // A value that does not fit still uses up its turn: in "%s then %d" with 1 and 2, the 1 is
  // refused by %s, which stays as written, and %d prints 2. Numbered placeholders may reuse an
  // argument, as %1$@ does. A star takes its width from the arguments first, so 4, 7, 3, 8 yield 7
  // padded on the left to four places and 8 padded on the right to three.
  const Case cases[] = {
      {"plain text", {}, "plain text"},
      {"%@ and %@", {Value("a"), Value(2)}, "a and 2"},
      {"%@ and %@", {Value("only")}, "only and %@"},
      {"%d %s", {}, "%d %s"},
      {"%d|%s|%f", {Value("text"), Value(7), Value("x")}, "%d|%s|%f"},
      {"%s then %d", {Value(1), Value(2)}, "%s then 2"},
      {"%5.2f|%-4s|%04d|%x|%X|%o|%u", {Value(3.14159), Value("ab"), Value(42), Value(255), Value(255), Value(8), Value(7)},
       " 3.14|ab  |0042|ff|FF|10|7"},
      {"%lld %ld %hd %zu", {Value(1), Value(2), Value(3), Value(4)}, "1 2 3 4"},
      {"%2$@ before %1$@, %1$@ again", {Value("one"), Value("two")}, "two before one, one again"},
      {"%3$@", {Value("one")}, "%3$@"},
      {"%n %p %@", {Value(1), Value(2), Value("x")}, "%n %p x"},
      {"100%% sure, %", {}, "100% sure, %"},
      {"ends with %5.", {Value(1)}, "ends with %5."},
      {"%c%c|%c", {Value(72), Value(105), Value(-1)}, "Hi|%c"},
      {"%@ %@ %@ %@", {Value(nullptr), Value(true), Value::array({1, 2}), Value{{"k", "v"}}}, "(null) 1 [1,2] {\"k\":\"v\"}"},
      {"%d %d", {Value(true), Value(1.5)}, "1 %d"},
      {"%*d|%-*d|", {Value(4), Value(7), Value(3), Value(8)}, "   7|8  |"},
      {"%*d", {Value("wide"), Value(7)}, "%*d"},
      {"%*d", {minimum, Value(7)}, nullptr},  // any line, but no overflow while reading the width
      {"%.*f", {Value(1'000'000), Value(1.0)}, nullptr},
      {"%99999999999999999999d", {Value(1)}, nullptr},
      {"%d %u", {minimum, huge}, "-9223372036854775808 18446744073709551615"},
      {"%.3s|%6.2s|", {Value("abcdef"), Value("xyz")}, "abc|    xy|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    ZorvanSDK::crashLogv(c.format, c.arguments);
    const std::string line = lastCrashLogLine();
    if (c.line) {
      EXPECT_EQ(line, c.line);
    } else {
      EXPECT_LE(line.size(), platform::CrashHandler::kLineBytes);
    }
  }
}

TEST_F(TelemetryCommandsTest, SendLogsOffersTheFileOrShowsWhyTheCaptureFailed) {
  startWithDiagnostics();
  container_->registerService<ZorvanLogCollector>([](Container&) { return std::make_shared<ZorvanLogCollector>(); });
  ZorvanSDK::sendLogs();
  EXPECT_EQ(timeline_->withPrefix("router showLogCollectorView").size(), 1u);
  EXPECT_TRUE(timeline_->withPrefix("router showErrorView").empty());

  restartFacade();
  container_->registerService<ZorvanLogRedirector>([](Container&) { return std::make_shared<FailingLogRedirector>(); });
  container_->registerService<ZorvanLogCollector>([](Container&) { return std::make_shared<ZorvanLogCollector>(); });
  // Drops the entries of the successful half, whose log collector view would otherwise fail the
  // check for none at the end.
  timeline_->clear();
  ASSERT_TRUE(launch());
  ZorvanSDK::sendLogs();
  auto shown = timeline_->withPrefix("router showErrorView");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("unknown error"), std::string::npos) << shown[0];
  EXPECT_TRUE(timeline_->withPrefix("router showLogCollectorView").empty());
  bool logged = false;
  for (const auto& line : timeline_->withPrefix("log ")) logged = logged || line.find("Error sending logs") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace zorvan
