// The launch hook over what an earlier launch stored: a first process starts the library with a
// parameter set of 0, 1,000 or 100,000 keys and ends once the set is stored; then second processes,
// one after the other over the same data directory, each time didFinishLaunchingWithOptions and
// end. The figure is the median hook of each size; the baseline is the empty set's, in the same
// run. Child processes, because only a process's first launch meets the stores unopened.
//
//   zorvan_bench_launch_over_stored_data            the whole run
//   ... store <keys> <data dir>                     (a child) the first process
//   ... launch <data dir> <result file>             (a child) one timed launch
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <zorvan/ZorvanSDK.h>

#include "GameWorld.h"
#include "Goals.h"
#include "core/container/Container.h"
#include "platform/application/Application.h"
#include "platform/capture/StandardStreamCapture.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/runtime/RunLoop.h"
#include "platform/secure/SecureStore.h"
#include "sdk/facade/FacadeTesting.h"

namespace {

using namespace zorvan;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kGoalRatio = 1.2;
constexpr double kGoalMs = 2.0;
constexpr int kLaunches = 7;

std::string key(long i) { return "ZorvanParameter" + std::to_string(i); }

// The children's output (the library's log lines among it) into a file, not the run's output.
void logIntoFile(const fs::path& data) {
  const int fd = ::open((data.string() + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd >= 0) {
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
}

std::shared_ptr<platform::Application> applicationOver(const bench::GameWorld& world, const std::string& data) {
  auto application = std::make_shared<platform::Application>(world.appDirectory(), data);
  platform::Application::setCurrent(application);
  Container::setShared(std::make_shared<Container>());
  testing::installFreshFacade();
  return application;
}

void endProcess() {
  testing::resetFacade();
  platform::StandardStreamCapture::stop();
  platform::flushStandardUserDefaults(std::chrono::seconds(60));
  platform::flushStandardSecureStore(std::chrono::seconds(10));
}

// The first process: a whole start-up, until the set's last key reads back.
int store(long keys, const std::string& data) {
  logIntoFile(data);
  bench::GameWorld world;
  Value set{{"ZorvanSkinName", "sample"}};
  for (long i = 0; i < keys; ++i) set[key(i)] = "value " + std::to_string(i);
  world.emulator.parameters().setParameterSet("bench", std::move(set));
  platform::RunLoop::main().attachCurrentThread();
  auto application = applicationOver(world, data);
  auto game = std::make_shared<bench::CountingGame>();
  ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);
  ZorvanSDK::initialize(game);
  const std::string last = keys > 0 ? "value " + std::to_string(keys - 1) : "";
  const bool arrived = platform::RunLoop::main().runUntil(
      [&] { return game->initialized.load() > 0 && (keys == 0 || ZorvanSDK::ABTestGetString(key(keys - 1), "") == last); },
      std::chrono::seconds(120));
  ZorvanSDK::sceneDidEnterBackground();
  endProcess();
  return arrived ? 0 : 1;
}

// A later process: the hook alone, timed.
int launch(const std::string& data, const std::string& result) {
  logIntoFile(data);
  bench::GameWorld world;
  platform::RunLoop::main().attachCurrentThread();
  auto application = std::make_shared<platform::Application>(world.appDirectory(), data);
  platform::Application::setCurrent(application);
  Container::setShared(std::make_shared<Container>());
  testing::installFreshFacade();
  const auto begin = Clock::now();
  ZorvanSDK::didFinishLaunchingWithOptions(*application, std::nullopt);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  std::ofstream(result) << ms;
  endProcess();
  return 0;
}

bool runChild(const std::vector<std::string>& arguments) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "store" && argc == 4) return store(std::stol(argv[2]), argv[3]);
  if (mode == "launch" && argc == 4) return launch(argv[2], argv[3]);

  const fs::path root = fs::temp_directory_path() / ("zorvan-bench-launch-" + std::to_string(::getpid()));
  std::map<long, double> hooks;  // median hook (ms) by key count
  for (const long keys : {0L, 1000L, 100'000L}) {
    const fs::path data = root / std::to_string(keys);
    fs::create_directories(data);
    if (!runChild({argv[0], "store", std::to_string(keys), data.string()})) {
      std::printf("launch over %ld stored keys: the first process failed (log in %s.log)\n", keys, data.c_str());
      return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < kLaunches; ++i) {
      const std::string result = (root / "result").string();
      if (!runChild({argv[0], "launch", data.string(), result})) {
        std::printf("launch over %ld stored keys: a launch failed (log in %s.log)\n", keys, data.c_str());
        return 1;
      }
      double ms = -1;
      std::ifstream(result) >> ms;
      times.push_back(ms);
    }
    hooks[keys] = median(times);
    std::printf("launch hook over %ld stored parameter keys: median %.3g ms, fastest %.3g ms, slowest %.3g ms (%d launches)\n",
                keys, hooks[keys], *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), kLaunches);
  }
  fs::remove_all(root);

  const double baseline = hooks[0];
  for (const long keys : {1000L, 100'000L}) {
    const double r = bench::ratio(hooks[keys], baseline);
    bench::goal("launch hook over " + std::to_string(keys) + " stored keys",
                {bench::figure(hooks[keys], "ms", "median hook"), bench::figure(baseline, "ms", "the empty store's median hook"),
                 r, "<= 1.2x and <= 2 ms", r <= kGoalRatio && hooks[keys] <= kGoalMs});
  }
  bench::printGoals();
  std::fflush(stdout);
  return 0;
}
