#pragma once

// Each goal a benchmark program checks, as its figure against the baseline measured in the same
// run: a counter on the benchmark (vs_baseline, goal_met) and one line of the summary the program
// prints at its end (printGoals()). With ZORVAN_BENCH_GOALS naming a file, the same rows are
// appended there, tab-separated (program, goal, figure, baseline, ratio, target, verdict), so
// that `./run bench` ends with one table of every goal of every program.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::bench {

struct Goal {
  std::string figureText;    // "p99 14.2 us"
  std::string baselineText;  // "the bare wake's p99 9.1 us"
  double ratio = std::numeric_limits<double>::quiet_NaN();  // figure / baseline; none without a baseline
  std::string target;        // "p99 <= 20 us"
  bool met = false;
};

// figure / baseline, or none when the baseline did not run or is not above zero.
inline double ratio(double figure, double baseline) {
  return baseline > 0 ? figure / baseline : std::numeric_limits<double>::quiet_NaN();
}

// In the order the goals were checked; a benchmark that Google Benchmark runs more than once keeps
// its last run's line.
inline std::vector<std::pair<std::string, Goal>>& goals() {
  static std::vector<std::pair<std::string, Goal>> all;
  return all;
}

inline std::string figure(double value, const char* unit, const char* what = "") {
  char text[96];
  std::snprintf(text, sizeof text, "%s%s%.3g %s", what, *what ? " " : "", value, unit);
  return text;
}

inline void goal(const std::string& name, Goal g) {
  for (auto& [kept, old] : goals()) {
    if (kept == name) {
      old = std::move(g);
      return;
    }
  }
  goals().emplace_back(name, std::move(g));
}

inline void goal(benchmark::State& state, const std::string& name, Goal g) {
  if (!std::isnan(g.ratio)) state.counters["vs_baseline"] = g.ratio;
  state.counters["goal_met"] = g.met ? 1 : 0;
  goal(name, std::move(g));
}

// The common goal of a call timed one by one: its p99 at most `goalNs`, against the p99 of the
// baseline (`what` says what it is); shown in us, or in ns for a goal under a microsecond.
inline void p99Goal(benchmark::State& state, const std::string& name, double p99Ns, double baselineP99Ns,
                    const std::string& what, double goalNs) {
  const bool micro = goalNs >= 1000;
  const double scale = micro ? 1000 : 1;
  const char* unit = micro ? "us" : "ns";
  goal(state, name,
       {figure(p99Ns / scale, unit, "p99"), figure(baselineP99Ns / scale, unit, (what + ": p99").c_str()),
        ratio(p99Ns, baselineP99Ns), "p99 <= " + figure(goalNs / scale, unit), p99Ns <= goalNs});
}

// Figures a benchmark measured for a later one of the same program to compare with, by name
// (the later one finds none when a filter left the first out).
inline std::map<std::string, double>& baselines() {
  static std::map<std::string, double> all;
  return all;
}
inline void keepBaseline(const std::string& name, double value) { baselines()[name] = value; }
inline double baselineOf(const std::string& name) {
  const auto it = baselines().find(name);
  return it == baselines().end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
}

inline std::string ratioText(double ratio) {
  if (std::isnan(ratio)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", ratio);
  return text;
}

inline void printGoals() {
  if (goals().empty()) return;
  std::string program = program_invocation_short_name;
  if (program.rfind("zorvan_bench_", 0) == 0) program.erase(0, 13);
  std::printf("\nGoals, each against its baseline in this run:\n");
  for (const auto& [name, g] : goals()) {
    std::printf("  %s: %s; baseline %s; ratio %s; goal %s: %s\n", name.c_str(), g.figureText.c_str(),
                g.baselineText.c_str(), ratioText(g.ratio).c_str(), g.target.c_str(), g.met ? "met" : "missed");
  }
  std::fflush(stdout);
  const char* table = std::getenv("ZORVAN_BENCH_GOALS");
  if (!table || !*table) return;
  if (FILE* out = std::fopen(table, "a")) {
    for (const auto& [name, g] : goals()) {
      std::fprintf(out, "%s\t%s\t%s\t%s\t%s\t%s\t%s\n", program.c_str(), name.c_str(), g.figureText.c_str(),
                   g.baselineText.c_str(), ratioText(g.ratio).c_str(), g.target.c_str(), g.met ? "met" : "missed");
    }
    std::fclose(out);
  }
}

// main() of a benchmark program: its benchmarks, then its goals.
inline int runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printGoals();
  return 0;
}

}  // namespace zorvan::bench

#define ZORVAN_BENCH_MAIN() \
  int main(int argc, char** argv) { return zorvan::bench::runBenchmarks(argc, argv); }
