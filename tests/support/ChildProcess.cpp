/*
 * Starts the test child program with a chosen environment, waits for it, and gathers how it ended,
 * what it printed and what the sanitizers reported. Output and reports go to files in a scratch
 * directory and are read back once the child has ended. The result can then be turned into a
 * failure message, with further files added if wanted.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TempDirectory.h"

extern char** environ;

namespace zorvan::testing {

namespace {

constexpr std::size_t kShownBytes = 64 * 1024;

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string shown(std::string text) {
  // Keeps the end of a long text, where a failure usually shows. Of 70000 bytes the last 65536
  // remain, under a note that 4464 came before.
  if (text.size() > kShownBytes) text = "[... " + std::to_string(text.size() - kShownBytes) + " bytes before]\n" + text.substr(text.size() - kShownBytes);
  return text;
}

// The sanitizers' options with their reports sent to files under `prefix` (they add the pid), so
// that a report is found even where the child's standard error went into a file of its own.
std::vector<std::string> sanitizerLogs(const std::string& prefix) {
  std::vector<std::string> entries;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* existing = std::getenv(name);
    std::string value = existing ? existing : "";
    // Options already set are kept: "a=1" becomes "a=1:log_path=" followed by the prefix.
    if (!value.empty()) value += ":";
    entries.push_back(std::string(name) + "=" + value + "log_path=" + prefix);
  }
  return entries;
}

}  // namespace

std::string ChildExit::describe(const std::vector<std::string>& files) const {
  std::string text;
  if (exited) {
    text = "the child exited with status " + std::to_string(status);
  } else if (signal != 0) {
    text = "the child was ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  } else {
    // Neither an exit nor a signal was recorded, as when the spawn failed; the reason is then in
    // the output.
    text = "the child did not run";
  }
  text += "\n--- its standard output and error ---\n" + shown(output);
  if (!sanitizerReport.empty()) text += "\n--- its sanitizer report ---\n" + shown(sanitizerReport);
  for (const auto& file : files) {
    text += "\n--- " + file + " ---\n" + shown(readAll(file));
  }
  return text;
}

// In the map a value sets a variable, and an empty optional takes an inherited one away from the
// child.
ChildExit runChild(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::optional<std::string>>& environment) {
  ChildExit result;
  TempDirectory scratch;
  const std::string outputPath = scratch / "output";
  const std::string sanitizerPrefix = scratch / "sanitizer";

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    // Names from the map and the sanitizer options are left out here because they are added below,
    // and would otherwise stand twice in the environment.
    if (environment.count(name) == 0 && name != "ASAN_OPTIONS" && name != "UBSAN_OPTIONS" &&
        name != "LSAN_OPTIONS" && name != "TSAN_OPTIONS") {
      env.push_back(entry);
    }
  }
  for (const auto& [name, value] : environment) {
    if (value) env.push_back(name + "=" + *value);
  }
  for (auto& entry : sanitizerLogs(sanitizerPrefix)) env.push_back(std::move(entry));
  std::vector<char*> envp;
  // The pointers lead into the strings of env, so env must not change from here until the spawn.
  // The same holds for args and argv.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> args{ZORVAN_TEST_CHILD};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Has to follow the opening above: standard error becomes a copy of the redirected output, so
  // both land in one file in the order written.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly, so errno is not consulted.
  if (spawned != 0) {
    result.output = "cannot start the child: " + std::to_string(spawned);
    return result;
  }
  int status = 0;
  // A signal to this process can interrupt the wait, which then simply starts again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  result.output = readAll(outputPath);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path(), ec)) {
    // The reports' names continue after the prefix with a process id, so they are matched by their
    // beginning. Several reports are joined in the order the directory lists them, which is not
    // specified.
    if (entry.path().filename().string().rfind("sanitizer", 0) == 0) result.sanitizerReport += readAll(entry.path());
  }
  return result;
}

}  // namespace zorvan::testing
