#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

// What a frame loop sees of one call: the benchmark's own loop gives the mean; then `samples`
// calls are timed one by one for the median and the 99th percentile (counters p50_ns, p99_ns; a
// clock reading, about 20 ns, is included). `frame` runs outside the timing after every 64 calls,
// as the game's frame would (for example a turn of the main queue).
// With ZORVAN_BENCH_MARKS set, a marker an strace of the run can find: an access() of a path
// that does not exist, "/zorvan-mark/<what>", made on the calling thread.
inline void mark(const char* what) {
  static const bool on = std::getenv("ZORVAN_BENCH_MARKS") != nullptr;
  if (on) (void)::access((std::string("/zorvan-mark/") + what).c_str(), F_OK);
}

// Times `samples` calls one by one into the state's p50_ns and p99_ns counters.
template <class Call, class Frame>
void sampleEachCall(benchmark::State& state, Call& call, Frame& frame, std::size_t samples) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  times.reserve(samples);
  mark("calls-begin");
  for (std::size_t i = 0; i < samples; ++i) {
    const auto t0 = Clock::now();
    call();
    const auto t1 = Clock::now();
    times.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    if ((i + 1) % 64 == 0) {
      mark("frame-begin");
      frame();
      mark("frame-end");
    }
  }
  mark("frame-begin");
  frame();
  mark("frame-end");
  mark("calls-end");
  std::sort(times.begin(), times.end());
  state.counters["p50_ns"] = times[times.size() / 2];
  state.counters["p99_ns"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

// The benchmark's own loop also gives its mean, frames left out, as a counter (mean_ns), for a
// goal to compare with its baseline's.
template <class Call, class Frame>
void timeEachCall(benchmark::State& state, Call&& call, Frame&& frame, std::size_t samples = 20000) {
  using Clock = std::chrono::steady_clock;
  std::size_t count = 0;
  Clock::duration frames{};
  const auto begin = Clock::now();
  for (auto _ : state) {
    call();
    if (++count % 64 == 0) {
      state.PauseTiming();
      const auto frameBegin = Clock::now();
      frame();
      frames += Clock::now() - frameBegin;
      state.ResumeTiming();
    }
  }
  const double calls = std::chrono::duration<double, std::nano>(Clock::now() - begin - frames).count();
  if (count > 0) state.counters["mean_ns"] = calls / static_cast<double>(count);
  sampleEachCall(state, call, frame, samples);
}

template <class Call>
void timeEachCall(benchmark::State& state, Call&& call, std::size_t samples = 20000) {
  using Clock = std::chrono::steady_clock;
  const auto begin = Clock::now();
  for (auto _ : state) call();
  const double calls = std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
  if (state.iterations() > 0) state.counters["mean_ns"] = calls / static_cast<double>(state.iterations());
  auto none = [] {};
  sampleEachCall(state, call, none, samples);
}
