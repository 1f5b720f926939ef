#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config/ZorvanBundleProtocol.h"
#include "sdk/container/ZorvanContainer.h"
#include "support/ChildProcess.h"
#include "support/RuntimeFixture.h"
#include "support/TestApplication.h"
#include "support/facade/RecordingRouter.h"
#include "telemetry/logs/ZorvanLogCollector.h"

namespace zorvan {
namespace {

// The header line once, then the lines the game wrote (the library's own lines begin with "Zorvan ").
std::vector<std::string> gameLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string header;
  std::getline(in, header);
  lines.push_back(header);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Zorvan ", 0) != 0 || line == header) lines.push_back(line);
  }
  return lines;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A game with its own application and data directories, launched in a process of its own.
class LogCaptureTest : public testing::RuntimeFixture {
 protected:
  void install(Value info = Value{{"CFBundleIdentifier", "com.example.capture"}}) {
    app_ = std::make_unique<testing::TestApplication>(info);
  }
  std::string logPath() const {
    return app_->dataHome() + "/zorvan/com.example.capture/Documents/zorvan_log.log";
  }
  testing::ChildExit launch(std::vector<std::string> steps, std::optional<std::string> developerMode = std::nullopt) {
    steps.insert(steps.begin(), "capture");
    return testing::runChild(steps, {{"ZORVAN_APP_DIR", app_->applicationDirectory()},
                                     {"XDG_DATA_HOME", app_->dataHome()},
                                     {"OS_ACTIVITY_DT_MODE", developerMode}});
  }
  std::unique_ptr<testing::TestApplication> app_;
};

TEST_F(LogCaptureTest, EveryLineOfBothStreamsLandsInTheFileInOrder) {
  install();
  auto child = launch({"out:printf line", "err:stderr line", "cout:stream line", "raw:descriptor line",
                       "thread:other thread line", "partial:a line written in two pieces", "out:last"});
  ASSERT_TRUE(child.exited) << child.describe({logPath()});
  EXPECT_EQ(child.status, 0) << child.describe({logPath()});
  auto file = readFile(logPath()).value_or("");
  EXPECT_EQ(gameLines(file),
            (std::vector<std::string>{"Zorvan Log:", "printf line", "stderr line", "stream line", "descriptor line",
                                      "other thread line", "a line written in two pieces", "last"}));
  // The library's own log lines are captured with the game's.
  EXPECT_NE(file.find("\nZorvan didFinishLaunchingWithOptions()\n"), std::string::npos) << file;
  EXPECT_EQ(child.output.find("printf line"), std::string::npos) << child.describe({logPath()});
}

TEST_F(LogCaptureTest, EachLaunchStartsAFreshFile) {
  install();
  for (const char* line : {"out:first launch", "out:second launch"}) {
    auto child = launch({line});
    ASSERT_TRUE(child.exited) << child.describe({logPath()});
  }
  EXPECT_EQ(gameLines(readFile(logPath()).value_or("")), (std::vector<std::string>{"Zorvan Log:", "second launch"}));
}

TEST_F(LogCaptureTest, TheSwitchesDecideWhetherCaptureStarts) {
  const struct {
    const char* name;
    std::optional<bool> enabled;
    std::optional<std::string> developerMode;
    bool captured;
  } cases[] = {
      {"nothing configured", std::nullopt, std::nullopt, true},
      {"switched on", true, std::nullopt, true},
      {"switched off", false, std::nullopt, false},
      {"developer mode YES", std::nullopt, "YES", false},
      {"developer mode 1", std::nullopt, "1", false},
      {"developer mode NO", std::nullopt, "NO", true},
      {"developer mode 0", std::nullopt, "0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value info{{"CFBundleIdentifier", "com.example.capture"}};
    if (c.enabled) info["ZorvanLogCollectorEnabled"] = *c.enabled;
    install(info);
    auto child = launch({"out:the game speaks"}, c.developerMode);
    ASSERT_TRUE(child.exited) << child.describe({logPath()});
    auto file = readFile(logPath());
    if (c.captured) {
      EXPECT_EQ(gameLines(file.value_or("")), (std::vector<std::string>{"Zorvan Log:", "the game speaks"}));
    } else {
      EXPECT_EQ(file, std::nullopt);
      EXPECT_NE(child.output.find("the game speaks"), std::string::npos) << child.describe({logPath()});
    }
    app_.reset();
  }
}

// A FIFO where the log file belongs: the capture does not wait for a reader of it. It does not
// start, says so once, and the game's output (more than the pipe holds) goes where it went before.
TEST_F(LogCaptureTest, AFifoAtTheFilesPathIsRefusedAndTheGamesOutputStillFlows) {
  install();
  std::filesystem::create_directories(std::filesystem::path(logPath()).parent_path());
  ASSERT_EQ(::mkfifo(logPath().c_str(), 0600), 0);
  auto child = testing::runChild({"capture-flood", std::to_string(1ll << 40), std::to_string(3 << 20)},
                                 {{"ZORVAN_APP_DIR", app_->applicationDirectory()}, {"XDG_DATA_HOME", app_->dataHome()}});
  ASSERT_TRUE(child.exited) << child.describe();
  EXPECT_EQ(child.status, 0) << child.describe();
  EXPECT_NE(child.output.find("\nthe end\n"), std::string::npos) << child.describe();
  EXPECT_NE(child.output.find("line 000000000000 of the flood"), std::string::npos) << child.describe();
  std::size_t told = 0;
  for (auto at = child.output.find("Zorvan error: log collector error"); at != std::string::npos;
       at = child.output.find("Zorvan error: log collector error", at + 1))
    ++told;
  EXPECT_EQ(told, 1u) << child.describe();
  struct stat info {};
  ASSERT_EQ(::lstat(logPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A game that writes far more than the process's file-size limit: the file is bounded below the
// limit, turned over once, the game is not ended by SIGXFSZ, and its last line is in the file.
TEST_F(LogCaptureTest, TheFileStaysWithinItsBoundAndTheFileSizeLimitEndsNoGame) {
  install();
  constexpr long long kLimit = 2 << 20;
  auto child = testing::runChild({"capture-flood", std::to_string(kLimit), std::to_string(8 << 20)},
                                 {{"ZORVAN_APP_DIR", app_->applicationDirectory()}, {"XDG_DATA_HOME", app_->dataHome()}});
  ASSERT_TRUE(child.exited) << child.describe();
  EXPECT_EQ(child.status, 0) << child.describe();
  const auto file = readFile(logPath()).value_or("");
  const auto before = readFile(logPath() + ".1").value_or("");
  EXPECT_LE(file.size(), static_cast<std::size_t>(kLimit));
  EXPECT_GT(before.size(), static_cast<std::size_t>(kLimit) / 2);
  EXPECT_LE(before.size(), static_cast<std::size_t>(kLimit));
  const auto lines = gameLines(file);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "the end");
  // The newest part of the output is kept, whole lines in order across the two files.
  EXPECT_NE((before + file).find("line 000000087000 of the flood"), std::string::npos);
}

// Standard error a pipe whose reader is gone, and no capture: the library's log line fails
// quietly instead of ending the game by SIGPIPE, and the game's own handling of SIGPIPE is as it was.
TEST_F(LogCaptureTest, ALogLineToAClosedPipeEndsNoGame) {
  install(Value{{"CFBundleIdentifier", "com.example.capture"}, {"ZorvanLogCollectorEnabled", false}});
  auto child = testing::runChild({"closed-stderr"},
                                 {{"ZORVAN_APP_DIR", app_->applicationDirectory()}, {"XDG_DATA_HOME", app_->dataHome()}});
  ASSERT_TRUE(child.exited) << child.describe();
  EXPECT_EQ(child.status, 0) << child.describe();
  EXPECT_NE(child.output.find("SIGPIPE default unblocked"), std::string::npos) << child.describe();
}

TEST(TextBoolValueTest, ReadsTheLeadingCharacterAsTheSystemDoes) {
  const std::pair<const char*, bool> cases[] = {
      {"YES", true}, {"yes", true}, {"true", true}, {"T", true},   {"1", true},   {"  7x", true},
      {"+1", true},  {"0001", true}, {"NO", false}, {"0", false},  {"", false},   {"false", false},
      {"abc", false}, {"-0", false},  {" ", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(textBoolValue(text), expected) << '"' << text << '"';
}

// A router that keeps the dialogs' texts and actions.
class DialogRouter : public testing::RecordingRouter {
 public:
  using RecordingRouter::RecordingRouter;
  void showLogCollectorView(const std::string& header, const std::string& text, Action action) override {
    logCollector = {header, text};
    alertAction = std::move(action);
  }
  void showErrorView(const std::string& header, const std::string& text) override { error = {header, text}; }
  void showSharingView(const std::vector<Value>& items) override { shared.push_back(items); }

  std::optional<std::pair<std::string, std::string>> logCollector;
  std::optional<std::pair<std::string, std::string>> error;
  Action alertAction;
  std::vector<std::vector<Value>> shared;
};

class SendLogsTest : public LogCaptureTest {
 protected:
  void SetUp() override {
    LogCaptureTest::SetUp();
    ZorvanContainer::registerAllServices();
    router_ = std::make_shared<DialogRouter>(std::make_shared<testing::Timeline>());
    container_->registerService<ZorvanRouterProtocol>([r = router_](Container&) { return r; });
  }
  std::string text(const std::string& key) { return container_->resolve<ZorvanBundleProtocol>()->string(key); }
  std::shared_ptr<DialogRouter> router_;
};

TEST_F(SendLogsTest, TheShareOfferSharesExactlyTheLogFile) {
  install();
  auto collector = container_->resolve<ZorvanLogCollector>();
  collector->sendLogs();
  ASSERT_TRUE(router_->logCollector);
  EXPECT_EQ(router_->logCollector->first, text("attention"));
  EXPECT_EQ(router_->logCollector->second, text("warning_share_logs"));
  EXPECT_TRUE(router_->shared.empty());
  router_->alertAction();
  ASSERT_EQ(router_->shared.size(), 1u);
  EXPECT_EQ(router_->shared[0], std::vector<Value>{Value("file://" + logPath())});
  EXPECT_FALSE(router_->error);
}

TEST_F(SendLogsTest, AMissingDocumentsDirectoryEndsInTheErrorDialog) {
  install();
  // A file where the documents directory belongs: neither it nor the log file can be made.
  std::ofstream(app_->application()->dataDirectory() + "/Documents") << "not a directory";
  auto collector = container_->resolve<ZorvanLogCollector>();
  // The file is made on the capture's own thread: the failure is kept and logged there.
  EXPECT_FALSE(collector->start());
  EXPECT_EQ(collector->logRedirector()->getErrorString(), "Not a directory");
  EXPECT_TRUE(log_->contains("Zorvan error: log collector error description-Not a directory, kode--1"));

  collector->sendLogs();
  EXPECT_FALSE(router_->logCollector);
  ASSERT_TRUE(router_->error);
  const std::string expected = text("error_sending_logs") + ": \nNot a directory";
  EXPECT_EQ(*router_->error, std::make_pair(text("attention"), expected));
  EXPECT_TRUE(log_->contains("Zorvan error: Error sending logs description-" + expected + ", kode--1"));
}

TEST_F(SendLogsTest, AFailureWithoutAnErrorNumberReadsUnknownError) {
  install();
  errno = 0;
  auto error = container_->resolve<ZorvanLogRedirector>()->makeRedirectError();
  EXPECT_EQ(error.localizedDescription(), "unknown error");
}

}  // namespace
}  // namespace zorvan
