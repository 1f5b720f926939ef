#pragma once

// Each goal a benchmark program checks, as its figure against the baseline measured in the same
// run: a counter on the benchmark (vs_baseline, goal_met) and one line of the summary the program
// prints at its end (printGoals()), so that `./run bench` says for every goal whether it was met.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace zorvan::bench {

struct Goal {
  std::string figureText;    // "p99 14.2 us"
  std::string baselineText;  // "the bare wake's p99 9.1 us"
  double ratio = 0;          // figure / baseline
  std::string target;        // "p99 <= 20 us"
  bool met = false;
};

// By name: a benchmark that Google Benchmark runs more than once keeps its last run's line.
inline std::map<std::string, Goal>& goals() {
  static std::map<std::string, Goal> all;
  return all;
}

inline std::string figure(double value, const char* unit, const char* what = "") {
  char text[96];
  std::snprintf(text, sizeof text, "%s%s%.3g %s", what, *what ? " " : "", value, unit);
  return text;
}

inline void goal(benchmark::State& state, const std::string& name, Goal g) {
  state.counters["vs_baseline"] = g.ratio;
  state.counters["goal_met"] = g.met ? 1 : 0;
  goals()[name] = std::move(g);
}

inline void printGoals() {
  if (goals().empty()) return;
  std::printf("\nGoals, each against its baseline in this run:\n");
  for (const auto& [name, g] : goals()) {
    std::printf("  %s: %s; baseline %s; ratio %.2f; goal %s: %s\n", name.c_str(), g.figureText.c_str(),
                g.baselineText.c_str(), g.ratio, g.target.c_str(), g.met ? "met" : "MISSED");
  }
  std::fflush(stdout);
}

}  // namespace zorvan::bench
