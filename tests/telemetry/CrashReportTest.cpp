/*
 * Drives crash and error reporting end to end: child processes crash under a scratch data
 * directory, the files they leave are counted and parsed, and an uploader sends them to an
 * emulated server whose received reports are inspected. The crash and the later send are separate
 * processes that meet only in the report folder, so the fixture hands both the same directories
 * and settings. Recorded errors and hand-written files go through reporters and uploaders inside
 * the test process. Faults set on the endpoint decide whether a report is accepted, kept or
 * dropped, and a test waits for the uploads to finish before it checks the result. The last three
 * tests use no fixture and call the parsers and the log ring directly.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/crash/CrashHandler.h"
#include "platform/crash/CrashReportFile.h"
#include "platform/http/HttpClient.h"
#include "support/ChildProcess.h"
#include "support/EmulatorFixture.h"
#include "support/TempDirectory.h"
#include "support/TestApplication.h"
#include "telemetry/crash/ZorvanCrashReport.h"

namespace zorvan {
namespace {

// Serves both as the path the emulator's faults apply to and as the end of the uploaders' URL; if
// the two differed, a fault would miss the upload.
constexpr const char* kEndpoint = "/crashes/api/reports";

// A file that cannot be opened reads as an empty string, so a missing marker fails a comparison
// instead of throwing.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A directory that does not exist counts as 0: the error_code constructor reports the failure
// there and the loop does not start. Temporaries and hidden files count too, so 0 means that
// nothing at all is left.
std::size_t filesIn(const std::string& directory) {
  std::error_code error;
  std::size_t count = 0;
  for (auto it = std::filesystem::directory_iterator(directory, error); !error && it != std::filesystem::directory_iterator();
       ++it) {
    ++count;
  }
  return count;
}

class CrashReportTest : public testing::EmulatorFixture {
 protected:
  void SetUp() override {
    EmulatorFixture::SetUp();
    platform::setHttpClient(client_);
    app_ = std::make_unique<testing::TestApplication>(Value{{"CFBundleIdentifier", "com.example.crash"}});
    // A child process cannot see the emulator object, so its settings travel as a file whose path
    // launch() passes on.
    settingsPath_ = scratch_.write("settings.json", emulator_.settingsJson().dump());
  }
  // Undoes SetUp in reverse order. The scratch directory is a member, so it is still there while
  // this runs.
  void TearDown() override {
    app_.reset();
    platform::setHttpClient(nullptr);
    EmulatorFixture::TearDown();
  }
  // The folder is named after the bundle identifier given in SetUp; change one and the other must
  // follow.
  std::string reportDirectory() const { return app_->dataHome() + "/zorvan/com.example.crash/crash_reports"; }
  // Each call is a new process over the same data home, which is how a test plays "the next
  // launch". An empty marker is passed as no value, not as an empty string.
  testing::ChildExit launch(const std::vector<std::string>& arguments, const std::string& marker = {}) {
    return testing::runChild(arguments, {{"ZORVAN_APP_DIR", app_->applicationDirectory()},
                                         {"XDG_DATA_HOME", app_->dataHome()},
                                         {"ZORVAN_SETTINGS", settingsPath_},
                                         {"ZORVAN_GAME_MARKER", marker.empty() ? std::nullopt : std::optional(marker)}});
  }
  // Reports recorded through this one come from the test process itself, with no child involved.
  std::shared_ptr<ZorvanCrashReport> reporter() { return std::make_shared<ZorvanCrashReport>(nullptr); }

  testing::TempDirectory scratch_;
  std::unique_ptr<testing::TestApplication> app_;
  std::string settingsPath_;
};

TEST_F(CrashReportTest, EachFatalSignalIsReportedOnceAtTheNextLaunchAndTheGamesOwnHandlerStillRuns) {
  const std::pair<const char*, int> signals[] = {
      {"SIGSEGV", SIGSEGV}, {"SIGBUS", SIGBUS}, {"SIGILL", SIGILL}, {"SIGFPE", SIGFPE}, {"SIGABRT", SIGABRT}};
  // The crashing launches cannot deliver what an earlier one left: every report waits for the last launch.
  emulator_.setFault(kEndpoint, emulator::Fault::answer(503, "{}"));
  for (const auto& [name, number] : signals) {
    SCOPED_TRACE(name);
    // One marker file per signal, so the handler output of an earlier crash cannot satisfy the
    // check for a later one.
    const std::string marker = scratch_ / (std::string("game-handler-") + name);
    auto child = launch({"crash", name, std::string("before the ") + name, "the last line"}, marker);
    EXPECT_FALSE(child.exited) << child.describe();
    // The child must still die of the original signal: reporting it and running the game's handler
    // may not turn the crash into a normal exit.
    EXPECT_EQ(child.signal, number) << child.describe();
    EXPECT_EQ(readFile(marker), "game handler\n") << child.describe();
  }
  // One file per signal: a crash reported twice would make this 6, and a launch that discarded its
  // predecessor's unsent report would make it less than 5.
  EXPECT_EQ(filesIn(reportDirectory()), 5u);
  EXPECT_TRUE(emulator_.crashes().reports().empty());

  emulator_.clearFaults();
  auto sender = launch({"send"});
  ASSERT_TRUE(sender.exited) << sender.describe();
  EXPECT_EQ(sender.status, 0) << sender.describe();
  auto reports = emulator_.crashes().reports();
  ASSERT_EQ(reports.size(), 5u);
  for (const auto& [name, number] : signals) {
    SCOPED_TRACE(name);
    // Looks reports up by signal because their order of arrival is not part of the test. The init
    // capture is there because C++17 does not let a lambda capture a structured binding directly.
    auto report = std::find_if(reports.begin(), reports.end(), [number = number](const Value& r) { return r["signal"] == number; });
    ASSERT_NE(report, reports.end());
    EXPECT_EQ((*report)["kind"], "crash");
    EXPECT_EQ((*report)["signal_name"], name);
    EXPECT_EQ((*report)["sdk_version"], "1.54.5");
    EXPECT_EQ((*report)["custom_values"]["SDK version"], "1.54.5");
    // The device's identifier for the vendor (this test's process answers a fake one).
    if ((*report).contains("user_id")) {
      EXPECT_EQ((*report)["user_id"].get<std::string>().size(), 36u);
    }
    const Value& log = (*report)["log"];
    // Guards the index below: the size is unsigned, so with one line size() - 2 would wrap round
    // to a huge number.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], std::string("Game: before the ") + name);
    EXPECT_EQ(log.back(), "Game: the last line");
    // The crashing function is in the game's program; its frame names the module and where it was loaded.
    const Value& frames = (*report)["frames"];
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const Value& frame) {
      const auto module = frame["module"].get<std::string>();
      // "zorvan_test_child" has 17 characters. Asking for more than 17 keeps substr in range and
      // also demands something before the name, such as its directory.
      return module.size() > 17 && module.substr(module.size() - 17) == "zorvan_test_child" &&
             frame["load_address"] != "0x0";
    })) << frames.dump(1);
    if (number == SIGSEGV) {
      EXPECT_EQ((*report)["fault_address"], "0x0");
    }
  }
  EXPECT_EQ(filesIn(reportDirectory()), 0u);

  // With the emulator emptied, a second sending launch must deliver nothing; a report sent twice
  // would show up here.
  emulator_.crashes().clear();
  auto again = launch({"send"});
  ASSERT_TRUE(again.exited) << again.describe();
  EXPECT_TRUE(emulator_.crashes().reports().empty());
}

TEST_F(CrashReportTest, ACrashRightAfterTheLaunchHookLeavesItsReportEvenBeforeTheFolderIsThere) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"first launch, at once", {"crash-at-launch", "SIGSEGV"}},
      {"folder removed after the launch made it", {"crash-at-launch", "SIGABRT", "folder-gone"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the whole tree above the report folder, so each case starts as on a fresh
    // installation and the count below covers this launch alone.
    std::filesystem::remove_all(app_->dataHome() + "/zorvan");
    // How the child ends is the sanitizers' business under them; the report is what counts.
    auto child = launch(c.arguments);
    std::size_t reports = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(reportDirectory(), error), end; !error && it != end; ++it) {
      const auto name = it->path().filename().string();
      // ".crash" is six characters long. The suffix matters because an unfinished report carries
      // another one, as in "crash-3-999999999.tmp" further down.
      EXPECT_EQ(name.substr(name.size() - 6), ".crash") << name;
      ++reports;
    }
    EXPECT_EQ(reports, 1u) << child.describe();
    // The mask leaves the nine permission bits and drops set-id and sticky bits; what remains must
    // be 0700, so nobody but the owner can read the reports.
    EXPECT_EQ(std::filesystem::status(reportDirectory()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
  }
}

// The crash handler runs on the crashing thread: on an overflowed stack only if that thread has a
// stack of its own for it.
TEST_F(CrashReportTest, AStackOverflowOnALibraryThreadOrAPreparedGameThreadIsReported) {
  for (const char* thread : {"library", "game"}) {
    SCOPED_TRACE(thread);
    // Without this the second thread's run would also count the report left by the first.
    std::filesystem::remove_all(reportDirectory());
    // How the child ends is the sanitizers' business under them; the report is what counts.
    auto child = launch({"overflow", thread});
    std::vector<std::string> reports;
    std::error_code error;
    for (std::filesystem::directory_iterator it(reportDirectory(), error), end; !error && it != end; ++it) {
      reports.push_back(it->path().string());
    }
    // Has to be an ASSERT, since the lines below index reports[0].
    ASSERT_EQ(reports.size(), 1u) << child.output;
    auto report = platform::parseCrashReport(readFile(reports[0]));
    ASSERT_TRUE(report) << readFile(reports[0]);
    // Running off the end of a stack touches memory that may not be accessed, which arrives as
    // SIGSEGV.
    EXPECT_EQ((*report)["signal"], SIGSEGV);
  }
}

TEST_F(CrashReportTest, ARecordedErrorIsSentWithTheLogLinesAndNoSecret) {
  auto crash = reporter();
  // The "%@" shows that the text is stored as it is and not used as a format string.
  crash->crashLog("Zorvan", "recorded error test: %@ stays literal");
  crash->crashLog("access_token", "tok-123");
  // The secrets sit at two depths. Inside "details" the token must go while its neighbour "sku"
  // stays, so a filter that dropped the whole nested object would fail as well.
  crash->recordError(Error(kZorvanErrorDomain, 23, Value{{"NSLocalizedDescription", "payment failed"},
                                                         {"receipt", "MIIT-secret"},
                                                         {"details", {{"purchase_token", "pt-1"}, {"sku", "gems"}}}}));
  ASSERT_TRUE(crash->waitForUploads(std::chrono::seconds(10)));
  auto reports = emulator_.crashes().reports();
  ASSERT_EQ(reports.size(), 1u);
  const Value& report = reports[0];
  EXPECT_EQ(report["kind"], "error");
  EXPECT_EQ(report["error"]["code"], 23);
  EXPECT_EQ(report["error"]["description"], "payment failed");
  EXPECT_EQ(report["error"]["user_info"]["details"]["sku"], "gems");
  // Searches the whole serialised report, so a secret that leaked into any field is found, not
  // just one in the log or the user info.
  const std::string text = report.dump();
  for (const char* secret : {"tok-123", "MIIT-secret", "pt-1"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  const Value& log = report["log"];
  EXPECT_EQ(log[log.size() - 2], "Zorvan: recorded error test: %@ stays literal");
  // The key of a secret log line is kept and only its value is emptied.
  EXPECT_EQ(log.back(), "access_token: ");
  EXPECT_EQ(filesIn(reportDirectory()), 0u);
}

TEST_F(CrashReportTest, AnUnansweredReportIsKeptForTheNextLaunchAndARefusedOneIsDropped) {
  emulator_.setFault(kEndpoint, emulator::Fault::droppedConnection());
  auto crash = reporter();
  crash->recordError(Error::make(-1, "kept"));
  // True means that the uploader has finished trying, not that it succeeded: here the connection
  // was dropped and the wait still has to return true.
  ASSERT_TRUE(crash->waitForUploads(std::chrono::seconds(10)));
  EXPECT_EQ(filesIn(reportDirectory()), 1u);

  // The next launch sends it.
  emulator_.clearFaults();
  crash = reporter();
  // Works on the same folder as the reporter, so it finds the file that the failed upload left.
  auto uploader = std::make_shared<platform::CrashReportUploader>(reportDirectory(), emulator_.baseUrl() + kEndpoint);
  uploader->sendPending();
  ASSERT_TRUE(uploader->waitIdle(std::chrono::seconds(10)));
  ASSERT_EQ(emulator_.crashes().reports().size(), 1u);
  EXPECT_EQ(emulator_.crashes().reports()[0]["error"]["description"], "kept");
  EXPECT_EQ(filesIn(reportDirectory()), 0u);

  // A 400 is an answer about the report itself, so sending it again would not help: the file goes
  // and the log says so.
  emulator_.setFault(kEndpoint, emulator::Fault::error(400, 400, "malformed"));
  crash->recordError(Error::make(-1, "refused"));
  ASSERT_TRUE(crash->waitForUploads(std::chrono::seconds(10)));
  EXPECT_EQ(filesIn(reportDirectory()), 0u);
  EXPECT_TRUE(log_->contains("crash report refused with status 400, dropped"));

  // Too many requests: no refusal of the report, which waits for a later pass.
  emulator_.setFault(kEndpoint, emulator::Fault::answer(429, R"({"error_message":"slow down"})"));
  crash->recordError(Error::make(-1, "limited"));
  ASSERT_TRUE(crash->waitForUploads(std::chrono::seconds(10)));
  EXPECT_EQ(filesIn(reportDirectory()), 1u);
  emulator_.clearFaults();
  uploader->sendPending();
  ASSERT_TRUE(uploader->waitIdle(std::chrono::seconds(10)));
  // Two in all, "kept" and "limited"; "refused" was dropped and must not turn up in this later
  // pass.
  ASSERT_EQ(emulator_.crashes().reports().size(), 2u);
  EXPECT_EQ(emulator_.crashes().reports()[1]["error"]["description"], "limited");
  EXPECT_EQ(filesIn(reportDirectory()), 0u);
}

// A tampered or cut-short folder: each file that is no whole report is logged once and removed,
// never sent and never read again at a later launch; the whole ones go out.
TEST_F(CrashReportTest, KeptFilesThatAreNoWholeReportAreRemovedOnceAndNeverSent) {
  const std::string dir = reportDirectory();
  std::filesystem::create_directories(dir);
  // The stream is a temporary that closes at the end of the statement, so the content is on disk
  // before an uploader looks at it.
  auto put = [&](const std::string& name, const std::string& content) {
    std::ofstream(dir + "/" + name, std::ios::binary) << content;
  };
  // Has no outer braces, so the cases below can wrap it, add members to it or append text after
  // it.
  const std::string error = R"("error":{"domain":"d","code":1,"description":"kept"})";
  const std::string crash =
      "zorvan-crash-report 1\nversion: 1.54.5\ntime: 5\nsignal: 11\ncode: 1\nfault_address: 0x0\nend\n";
  put("error-1-1.error", "{\"kind\":\"error\"," + error + "}");
  put("crash-1-1.crash", crash);
  // Each entry breaks a different rule: depth, emptiness, syntax, top-level type, a missing code,
  // trailing text, size (600 KiB of padding), a wrong first line and, by cutting the four
  // characters of "end\n", a missing last line.
  const std::vector<std::pair<std::string, std::string>> refused = {
      // 200,000 levels deep inside a well-formed report: refused before anything recursive runs.
      {"error-2-1.error", "{\"kind\":\"error\"," + error + ",\"x\":" + std::string(200000, '[') +
                              std::string(200000, ']') + "}"},
      {"error-2-2.error", ""},
      {"error-2-3.error", "\x89PNG random bytes"},
      {"error-2-4.error", "[1,2,3]"},
      {"error-2-5.error", R"({"kind":"error","error":{"domain":"d","description":"no code"}})"},
      {"error-2-6.error", "{\"kind\":\"error\"," + error + "} trailing"},
      {"error-2-7.error", "{\"kind\":\"error\"," + error + ",\"pad\":\"" + std::string(600 * 1024, 'x') + "\"}"},
      {"crash-2-1.crash", "garbage"},
      {"crash-2-2.crash", crash.substr(0, crash.size() - 4)},
  };
  for (const auto& [name, content] : refused) put(name, content);
  // Not reports at all: a stray file, temporaries of killed writers (this version's and an earlier
  // one's), a report the handler of a process long dead did not finish.
  for (const char* name : {"notes.txt", ".error-3-1.error.tmp-AbC123", "error-3-2.error.XyZ123", "crash-3-999999999.tmp"}) {
    // The content is a valid error report, so only the file name can be the reason for removing
    // these.
    put(name, "{\"kind\":\"error\"," + error + "}");
  }

  auto uploader = std::make_shared<platform::CrashReportUploader>(dir, emulator_.baseUrl() + kEndpoint);
  uploader->launch(nullptr);
  ASSERT_TRUE(uploader->waitIdle(std::chrono::seconds(20)));
  EXPECT_EQ(emulator_.crashes().reports().size(), 2u);
  EXPECT_EQ(filesIn(dir), 0u);
  for (const auto& [name, content] : refused) {
    const auto lines = log_->lines();
    // Exactly one line per refused file: 0 would mean that it vanished silently, 2 that it was
    // read again.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&, name = name](const std::string& line) {
                              return line.find("dropping an unreadable crash report " + dir + "/" + name + ":") !=
                                     std::string::npos;
                            }),
              1)
        << name;
  }
  // The four misnamed files share one summary line, unlike the refused reports, which are logged
  // by name.
  EXPECT_TRUE(log_->contains("Zorvan error: removed 4 files that were no crash reports"));

  log_->clear();
  // A new uploader over the same folder stands for a later launch. With the log just cleared, any
  // line at all means that something was left behind.
  auto later = std::make_shared<platform::CrashReportUploader>(dir, emulator_.baseUrl() + kEndpoint);
  later->launch(nullptr);
  ASSERT_TRUE(later->waitIdle(std::chrono::seconds(10)));
  EXPECT_EQ(emulator_.crashes().reports().size(), 2u);
  EXPECT_TRUE(log_->lines().empty());
}

// Beyond the cap, the oldest reports go before anything is sent, however many a device holds.
TEST_F(CrashReportTest, AFolderOfManyReportsSendsOnlyTheNewestUpToTheCap) {
  const std::string dir = reportDirectory();
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 40; ++i) {
    const std::string path = dir + "/error-" + std::to_string(i) + ".error";
    // The temporary stream is closed before the time is set; a write flushed afterwards would
    // reset the modification time to now.
    std::ofstream(path) << R"({"kind":"error","error":{"domain":"d","code":)" << i << R"(,"description":"x"}})";
    // Oldest first by modification time.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(100 - i));
  }
  auto uploader = std::make_shared<platform::CrashReportUploader>(dir, emulator_.baseUrl() + kEndpoint);
  uploader->launch(nullptr);
  ASSERT_TRUE(uploader->waitIdle(std::chrono::seconds(20)));
  auto reports = emulator_.crashes().reports();
  ASSERT_EQ(reports.size(), platform::CrashReportUploader::kMaxKept);
  std::set<std::int64_t> codes;
  for (const auto& report : reports) codes.insert(report["error"]["code"].get<std::int64_t>());
  // The set is sorted, so its first element is the oldest report sent. Were the cap 10, codes 30
  // to 39 would go out and this would be 30.
  EXPECT_EQ(*codes.begin(), 40 - static_cast<std::int64_t>(platform::CrashReportUploader::kMaxKept));
  EXPECT_EQ(filesIn(dir), 0u);
}

// The report folder, or the data folder above it, is a link to a folder of the player's: nothing
// there is read, sent or removed, the library says so once and sends a new error from memory.
TEST_F(CrashReportTest, AReportFolderThatIsALinkIsNeitherFollowedNorUsed) {
  namespace fs = std::filesystem;
  const std::string data = app_->dataHome() + "/zorvan/com.example.crash";
  const struct {
    const char* name;
    std::string link;
  } cases[] = {{"the report folder", reportDirectory()}, {"the data folder", data}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_->clear();
    emulator_.crashes().clear();
    // Clears what the previous case left, so that a link can be created at either path.
    fs::remove_all(data);
    const std::string elsewhere = scratch_ / (std::string("player-") + (c.link == data ? "data" : "reports"));
    fs::create_directories(elsewhere);
    // If the data folder is the link, the report folder would resolve to "crash_reports" inside
    // the target, so the player's files must lie there to be at risk.
    const std::string inside = c.link == data ? elsewhere + "/crash_reports" : elsewhere;
    fs::create_directories(inside);
    // One of each kind that the clean-up or the upload would act on in a real report folder: stray
    // files, a whole report and a temporary.
    const std::vector<std::string> theirs = {"notes.txt", "photo.png", "error-1-1.error", ".x.tmp-AbC123"};
    for (const auto& name : theirs) std::ofstream(inside + "/" + name) << R"({"kind":"error","error":{"domain":"d","code":1,"description":"theirs"}})";
    // The link needs an existing parent, and for the report folder that parent was removed a few
    // lines above.
    fs::create_directories(fs::path(c.link).parent_path());
    fs::create_directory_symlink(elsewhere, c.link);

    auto uploader = std::make_shared<platform::CrashReportUploader>(reportDirectory(), emulator_.baseUrl() + kEndpoint);
    uploader->launch(nullptr);
    uploader->submit(Value{{"kind", "error"}, {"error", {{"domain", "d"}, {"code", 2}, {"description", "new"}}}});
    // A further pass after launch and submit gives the library another chance to complain; the
    // message must still appear only once.
    uploader->sendPending();
    ASSERT_TRUE(uploader->waitIdle(std::chrono::seconds(20)));

    for (const auto& name : theirs) EXPECT_TRUE(fs::exists(inside + "/" + name)) << name;
    EXPECT_EQ(filesIn(inside), theirs.size());
    EXPECT_TRUE(fs::is_symlink(c.link));
    const auto reports = emulator_.crashes().reports();
    // Exactly one report: the submitted error arrives although it cannot be stored, and "theirs"
    // does not.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["error"]["description"], "new");
    const auto lines = log_->lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("crash reports are not kept") != std::string::npos; }),
              1);
    EXPECT_TRUE(log_->contains("is a symbolic link"));
    // Removes the link itself and not the folder it points to.
    fs::remove(c.link);
  }
}

TEST(CrashReportFileTest, KeptReportsAreReadByTheirKind) {
  const std::string error = R"({"kind":"error","error":{"domain":"d","code":1,"description":"x"}})";
  EXPECT_TRUE(platform::readKeptReport("a.error", error));
  // The same bytes are refused under another extension: the file name decides which format is
  // expected.
  EXPECT_FALSE(platform::readKeptReport("a.crash", error));
  EXPECT_FALSE(platform::readKeptReport("a.json", error));
  std::string problem;
  // Balanced brackets are valid JSON, so the refusal must come from the depth and not from the
  // syntax.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  EXPECT_FALSE(platform::readKeptReport("a.error", deep, &problem));
  EXPECT_NE(problem.find("nested deeper"), std::string::npos) << problem;
}

TEST(CrashHandlerTest, TheRingKeepsTheNewestLinesEachOnOneLine) {
  // Writes more lines than the ring holds, so whatever earlier tests in this process logged has
  // been pushed out.
  for (std::size_t i = 0; i < platform::CrashHandler::kRingLines + 5; ++i) {
    platform::CrashHandler::log("ring line " + std::to_string(i));
  }
  platform::CrashHandler::log("two\nlines");
  platform::CrashHandler::log(std::string(platform::CrashHandler::kLineBytes + 100, 'x'));
  auto log = platform::CrashHandler::context().log;
  ASSERT_EQ(log.size(), platform::CrashHandler::kRingLines);
  // kRingLines + 5 numbered lines and two more make kRingLines + 7, so the oldest seven, 0 to 6,
  // are gone and 7 comes first.
  EXPECT_EQ(log[0], "ring line 7");
  EXPECT_EQ(log[log.size() - 2], "two lines");
  // A line that is too long is cut to kLineBytes, not dropped or split.
  EXPECT_EQ(log.back(), std::string(platform::CrashHandler::kLineBytes, 'x'));
}

TEST(CrashReportFileTest, OnlyAWholeReportIsRead) {
  // The values contain their own separators on purpose: the module path has a space, the log text
  // has ": ", and a custom value is split from its key by a tab.
  const std::string whole =
      "zorvan-crash-report 1\nversion: 1.54.5\ntime: 5\nsignal: 11\ncode: 1\nfault_address: 0x0\n"
      "frame: 0x1234 0x1000 /opt/my game/bin\nlog: Zorvan: a: b\ncustom: SDK version\t1.54.5\nuser_id: U\nend\n";
  auto report = platform::parseCrashReport(whole);
  ASSERT_TRUE(report);
  EXPECT_EQ((*report)["signal_name"], "SIGSEGV");
  EXPECT_EQ((*report)["frames"][0], (Value{{"address", "0x1234"}, {"load_address", "0x1000"}, {"module", "/opt/my game/bin"}}));
  EXPECT_EQ((*report)["log"], Value::array({"Zorvan: a: b"}));
  EXPECT_EQ((*report)["custom_values"]["SDK version"], "1.54.5");
  EXPECT_EQ((*report)["user_id"], "U");

  EXPECT_FALSE(platform::parseCrashReport(whole.substr(0, whole.size() - 4)));  // no "end"
  // The closing "end" alone is not enough; the first line must match too.
  EXPECT_FALSE(platform::parseCrashReport("something else\nend\n"));
  EXPECT_FALSE(platform::parseCrashReport("zorvan-crash-report 1\nsignal: x\nend\n"));
}

}  // namespace
}  // namespace zorvan
