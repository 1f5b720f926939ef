// A game process for the tests that need a process of their own: it launches the library the way a
// game does, then does what its arguments say. The test sets the environment (ZORVAN_APP_DIR,
// XDG_DATA_HOME, ZORVAN_SETTINGS) and reads the files it leaves behind.
//
//   zorvan_test_child capture <step>...   steps: out:<text> err:<text> cout:<text> raw:<text> thread:<text>
//   zorvan_test_child store <count> exit|terminate   writes count user defaults and one secure entry, then
//                                                    returns from main, or runs the termination hook and ends at once
//   zorvan_test_child crash <signal> <crash-log line>...
//       with a handler of the game's own installed first, which writes "$ZORVAN_GAME_MARKER"
//   zorvan_test_child crash-at-launch <signal> [folder-gone]
//       crashes as soon as the launch hook returns; with folder-gone, once the launch's work is
//       over and the library's data folder has been removed
//   zorvan_test_child send                 waits until the kept crash reports are answered
//   zorvan_test_child exit-threads         sets every kind of library thread going (a TLS request left
//       unanswered among them), then returns from main; an exit handler of the game's, which runs after
//       the library's, writes the names of the threads still there to "$ZORVAN_THREADS_REPORT"
//   zorvan_test_child analytics <name> <count> terminate|kill:<microseconds>
//       tracks count events (<name>_0 ... <name>_9 in turn; without the licence accepted they wait in
//       the buffer), then runs the termination hook and ends at once, or is killed after that time;
//       with $ZORVAN_BARRIER_DIR, after the first event it waits there until two processes came
//   zorvan_test_child purchase|resume ...  a game that buys, or only restarts (PurchaseGame.cpp)
//   zorvan_test_child database <value> exit|kill|kill-when-marked
//       writes the value to the realtime database at "players/child" and runs the main queue until
//       it is written, then returns from main or SIGKILLs itself; with kill-when-marked it SIGKILLs
//       itself as soon as the file "$ZORVAN_KILL_MARKER" exists (the test makes it when a request
//       of its choice reaches the emulator)
//   zorvan_test_child overflow library|game
//       overflows the stack of a thread of the library's (an executor's), or of a thread of the
//       game's own that asked for a crash stack
//   zorvan_test_child sentry-event exit|terminate|kill
//       reports a Sentry event "captured at exit <ending>", then returns from main, runs the
//       termination hook and ends at once, or SIGKILLs itself once the event is written
//   zorvan_test_child sentry-send          waits until the kept Sentry envelopes are answered
//   zorvan_test_child closed-stderr        standard error is a pipe whose reader is gone: logs a line of the
//                                          library's, waits until it is written, then says on standard
//                                          output how SIGPIPE stands for the game ("SIGPIPE default unblocked")
//   zorvan_test_child capture-flood <limit> <bytes>   under a file-size limit of that many bytes, writes
//                                          that many bytes of numbered lines to standard output, then "the end"
//   zorvan_test_child token-writes <µs>    writes session tokens one after another, without a launch,
//                                          and SIGKILLs itself that long after the first is stored
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <zorvan/ZorvanSDK.h>

#include <zorvan/ZorvanCache.h>

#include "core/container/Container.h"
#include "platform/runtime/RunLoop.h"
#include "telemetry/firebase/ZorvanDBFirebaseProtocol.h"
#include "platform/application/Application.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/secure/SecureStore.h"
#include "platform/http/HttpClient.h"
#include "platform/log/LogSink.h"
#include "platform/network/Reachability.h"
#include "platform/runtime/Executor.h"
#include "platform/sentry/SentryClient.h"
#include "telemetry/analytics/ZorvanAnalytics.h"
#include "telemetry/crash/ZorvanCrashReport.h"
#include "telemetry/crash/ZorvanSentry.h"

namespace {

std::shared_ptr<zorvan::ZorvanCrashReport> crashReport() {
  return std::dynamic_pointer_cast<zorvan::ZorvanCrashReport>(
      zorvan::Container::shared()->resolve<zorvan::ZorvanCrashReportProtocol>());
}

std::shared_ptr<zorvan::ZorvanSentry> sentry() {
  return std::dynamic_pointer_cast<zorvan::ZorvanSentry>(zorvan::Container::shared()->resolve<zorvan::ZorvanSentryProtocol>());
}

// The game's own handler: leaves a mark, then lets the default action end the process.
void gameHandler(int signal) {
  if (const char* marker = std::getenv("ZORVAN_GAME_MARKER")) {
    const int fd = ::open(marker, O_WRONLY | O_CREAT | O_APPEND, 0600);
    const char text[] = "game handler\n";
    (void)!::write(fd, text, sizeof text - 1);
    ::close(fd);
  }
  ::signal(signal, SIG_DFL);
}

// Each crash is the real fault, not a signal sent by hand; the sanitizers are kept out of the way.
__attribute__((noinline, no_sanitize("address", "undefined"))) void crashBy(const std::string& name) {
  if (name == "SIGSEGV") {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (name == "SIGBUS") {
    // A mapping past the end of its file.
    char path[] = "/tmp/zorvan-sigbus-XXXXXX";
    const int fd = ::mkstemp(path);
    ::unlink(path);
    auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    (void)page[0];
  } else if (name == "SIGILL") {
    __builtin_trap();
  } else if (name == "SIGFPE") {
    // Both operands unknown to the compiler, so the division instruction itself runs.
    volatile int dividend = 7;
    volatile int zero = 0;
    volatile int result = dividend / zero;
    (void)result;
  } else if (name == "SIGABRT") {
    std::abort();
  }
}

// Recursion until the stack is gone: each frame is used after the call, so it cannot become a
// loop, and the way out is one the compiler cannot know is never taken.
volatile bool overflowEnds = false;
__attribute__((noinline, no_sanitize("address", "undefined"))) int overflow(volatile char* previous) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(previous ? previous[0] + 1 : 0);
  if (overflowEnds) return 0;
  return overflow(frame) + frame[1];
}

int signalNumber(const std::string& name) {
  if (name == "SIGSEGV") return SIGSEGV;
  if (name == "SIGBUS") return SIGBUS;
  if (name == "SIGILL") return SIGILL;
  if (name == "SIGFPE") return SIGFPE;
  if (name == "SIGABRT") return SIGABRT;
  return 0;
}


// The threads of this process other than the calling one, by name.
void reportThreads() {
  const char* path = std::getenv("ZORVAN_THREADS_REPORT");
  if (!path) return;
  std::string names;
  const std::string self = std::to_string(::gettid());
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(tasks)) {
      const std::string id = entry->d_name;
      if (id == "." || id == ".." || id == self) continue;
      std::FILE* comm = std::fopen(("/proc/self/task/" + id + "/comm").c_str(), "r");
      if (!comm) continue;  // ended meanwhile
      char name[64] = {};
      if (std::fgets(name, sizeof name, comm)) names += name;
      std::fclose(comm);
    }
    ::closedir(tasks);
  }
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  (void)!::write(fd, names.data(), names.size());
  ::close(fd);
}

// A loopback port that takes connections and never answers them (the kernel completes the
// handshake): a TLS request to it stays in flight.
int silentPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

void write(const std::string& step) {
  const auto colon = step.find(':');
  const std::string kind = step.substr(0, colon);
  const std::string text = colon == std::string::npos ? std::string() : step.substr(colon + 1);
  if (kind == "out") {
    std::printf("%s\n", text.c_str());
  } else if (kind == "err") {
    std::fprintf(stderr, "%s\n", text.c_str());
  } else if (kind == "cout") {
    std::cout << text << std::endl;
  } else if (kind == "raw") {
    const std::string line = text + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  } else if (kind == "thread") {
    std::thread([text] { std::printf("%s\n", text.c_str()); }).join();
  } else if (kind == "partial") {
    // Written in two pieces: the line must still arrive whole.
    std::printf("%s", text.substr(0, text.size() / 2).c_str());
    std::printf("%s\n", text.substr(text.size() / 2).c_str());
  }
}

// Until `count` processes have left their mark in the folder (at most ten seconds).
void meetAt(const std::string& folder, const std::string& name, std::size_t count) {
  std::filesystem::create_directories(folder);
  std::ofstream(std::filesystem::path(folder) / name) << name;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    std::size_t marks = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++marks;
    if (marks >= count) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void trackEvents(const std::string& name, int count, const std::string& ending) {
  auto analytics = zorvan::Container::shared()->resolve<zorvan::ZorvanAnalytics>();
  for (int i = 0; i < count; ++i) {
    zorvan::ZorvanSDK::analyticsTrackWithEvent(name + "_" + std::to_string(i % 10), zorvan::Value{{"i", i}});
    if (i == 0) {
      if (const char* barrier = std::getenv("ZORVAN_BARRIER_DIR")) {
        analytics->waitUntilIdle(std::chrono::seconds(10));  // the stored buffer is read
        meetAt(barrier, name, 2);
      }
    }
  }
  if (ending == "terminate") {
    zorvan::ZorvanSDK::sceneWillTerminate();
    std::_Exit(0);  // as the system ends it: no exit handlers, no destructors
  }
  if (ending.rfind("kill:", 0) == 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(std::stol(ending.substr(5))));
    ::kill(::getpid(), SIGKILL);
  }
}

// Writes the value and runs the main queue (which keeps the library's retry timers) until the
// write is answered, or the marker file appears when one is named.
int database(const std::string& value, const std::string& end) {
  auto container = zorvan::Container::shared();
  container->resolve<zorvan::ZorvanDBFirebaseProtocol>()->writeString(value, "players", "child");
  auto cache = container->resolve<zorvan::ZorvanCache>();
  const char* marker = std::getenv("ZORVAN_KILL_MARKER");
  const bool untilMarked = end == "kill-when-marked" && marker;
  const bool done = zorvan::platform::RunLoop::main().runUntil(
      [&] { return untilMarked ? std::filesystem::exists(marker) : cache->holds("players/child", value); },
      std::chrono::seconds(30));
  if (!done) {
    std::fprintf(stderr, "the write of %s was not answered\n", value.c_str());
    return 4;
  }
  if (end != "exit") ::raise(SIGKILL);
  zorvan::platform::shutdownHttpClient();
  return 0;
}

// Never returns: the kill comes while the writes go on.
int tokenWrites(std::chrono::microseconds killAfter) {
  auto store = zorvan::platform::standardSecureStore();
  store->write("session_token", "token-0");
  store->synchronize();
  std::thread([killAfter] {
    std::this_thread::sleep_for(killAfter);
    ::kill(::getpid(), SIGKILL);
  }).detach();
  for (int i = 1;; ++i) {
    store->write("session_token", "token-" + std::to_string(i));
    store->synchronize();
  }
}

}  // namespace

int runPurchaseGame(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zorvan_test_child capture|crash|send ...\n");
    return 2;
  }
  const std::string mode = argv[1];
  if (mode == "purchase" || mode == "resume") return runPurchaseGame(argc, argv);
  if (mode == "token-writes" && argc == 3) return tokenWrites(std::chrono::microseconds(std::stoll(argv[2])));
  if (mode == "crash" && argc >= 3) ::signal(signalNumber(argv[2]), gameHandler);
  // Registered before the library starts, so it runs after the library's exit handlers.
  if (mode == "exit-threads") std::atexit(reportThreads);
  if (mode == "closed-stderr") {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], STDERR_FILENO) < 0) return 6;
    ::close(ends[0]);
    ::close(ends[1]);
  }
  if (mode == "capture-flood" && argc == 4) {
    const rlimit limit{static_cast<rlim_t>(std::stoll(argv[2])), static_cast<rlim_t>(std::stoll(argv[2]))};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 6;
  }
  auto application = zorvan::platform::Application::current();
  zorvan::ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);

  if (mode == "capture") {
    for (int i = 2; i < argc; ++i) write(argv[i]);
  } else if (mode == "closed-stderr") {
    zorvan::platform::logSink()->write(zorvan::platform::LogLevel::error, "Zorvan error: a line for nobody");
    if (!zorvan::platform::flushLogs(std::chrono::seconds(20))) return 7;
    struct sigaction action {};
    sigset_t mask;
    ::sigaction(SIGPIPE, nullptr, &action);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    std::printf("SIGPIPE %s %s\n", action.sa_handler == SIG_DFL ? "default" : "changed",
                sigismember(&mask, SIGPIPE) ? "blocked" : "unblocked");
    std::fflush(stdout);
    return 0;
  } else if (mode == "capture-flood" && argc == 4) {
    const long long bytes = std::stoll(argv[3]);
    char line[100];
    for (long long written = 0, n = 0; written < bytes; ++n) {
      written += std::snprintf(line, sizeof line, "line %012lld of the flood, padded to be a long one ......................\n", n);
      std::fputs(line, stdout);
    }
    std::printf("the end\n");
    return 0;
  } else if (mode == "store" && argc == 4) {
    const int count = std::stoi(argv[2]);
    auto defaults = zorvan::platform::standardUserDefaults();
    for (int i = 0; i < count; ++i) defaults->set("key" + std::to_string(i), i);
    zorvan::platform::standardSecureStore()->write("session_token", "token-" + std::to_string(count));
    if (std::string(argv[3]) == "terminate") {
      zorvan::ZorvanSDK::sceneWillTerminate();
      std::_Exit(0);  // no exit handlers: only the hook may have written
    }
    return 0;
  } else if (mode == "crash" && argc >= 3) {
    auto crash = crashReport();
    for (int i = 3; i < argc; ++i) crash->crashLog("Game", argv[i]);
    // Whatever the launch sent is over before the crash, so no report is half sent.
    crash->waitForUploads(std::chrono::seconds(20));
    crashBy(argv[2]);
    std::fprintf(stderr, "no crash by %s\n", argv[2]);
    return 3;
  } else if (mode == "crash-at-launch" && argc >= 3) {
    if (argc >= 4 && std::string(argv[3]) == "folder-gone") {
      crashReport()->waitForUploads(std::chrono::seconds(20));
      std::filesystem::remove_all(application->dataDirectoryPath());
    }
    crashBy(argv[2]);
    std::fprintf(stderr, "no crash by %s\n", argv[2]);
    return 3;
  } else if (mode == "exit-threads") {
    zorvan::platform::standardUserDefaults()->set("key", 1);
    zorvan::platform::standardSecureStore()->write("session_token", "token");
    zorvan::platform::globalExecutor().post([] {});
    zorvan::platform::startReachabilityProbe();
    std::atomic<bool> underWay{false};
    zorvan::platform::HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(silentPort()) + "/";
    request.onStarted = [&underWay] { underWay = true; };
    zorvan::platform::httpClient()->send(std::move(request), [](zorvan::platform::HttpResult) {});
    for (int i = 0; i < 2000 && !underWay; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return underWay ? 0 : 5;  // no shutdown call: the exit alone must end every thread
  } else if (mode == "analytics" && argc == 5) {
    trackEvents(argv[2], std::stoi(argv[3]), argv[4]);
    return 0;
  } else if (mode == "database" && argc == 4) {
    return database(argv[2], argv[3]);
  } else if (mode == "overflow" && argc == 3) {
    crashReport()->waitForUploads(std::chrono::seconds(20));
    if (std::string(argv[2]) == "library") {
      auto* executor = new zorvan::platform::Executor("zorvan.test");
      executor->post([] { overflow(nullptr); });
      std::this_thread::sleep_for(std::chrono::seconds(30));
    } else {
      std::thread([] {
        zorvan::ZorvanSDK::prepareThreadForCrashReports();
        overflow(nullptr);
      }).join();
    }
    std::fprintf(stderr, "no overflow\n");
    return 3;
  } else if (mode == "sentry-event" && argc == 3) {
    const std::string ending = argv[2];
    zorvan::ZorvanSDK::trackSentryWithEvent("captured at exit " + ending, std::nullopt);
    if (ending == "terminate") {
      zorvan::ZorvanSDK::sceneWillTerminate();
      std::_Exit(0);  // no exit handlers: only the hook may have written
    }
    if (ending == "kill") {
      zorvan::platform::flushSentryOutboxes(std::chrono::seconds(10));
      ::kill(::getpid(), SIGKILL);
    }
  } else if (mode == "sentry-send") {
    if (!sentry()->waitForDelivery(std::chrono::seconds(20))) return 4;
  } else if (mode == "send") {
    if (!crashReport()->waitForUploads(std::chrono::seconds(20))) return 4;
  } else {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  zorvan::platform::shutdownHttpClient();
  return 0;
}
