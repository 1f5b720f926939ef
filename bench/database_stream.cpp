// A burst of small put events applied to an observed database value as the stream's thread
// applies them: in place, the value handed on by reference (256 to 16,384 events), against the
// baseline of the same events with a copy of the whole value handed on per event (256 to 4,096).
// Each event adds one child, so the value grows with the burst; the reported complexity shows the
// cost per burst (linear in place, quadratic copied). Goal: linear in the burst, taken as the cost
// per event at 16,384 events within twice the cost per event at 256 (the copied baseline's grows
// with the value).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/firebase/ObservedValue.h"

#include "Goals.h"

namespace {

using zorvan::platform::ObservedValue;

constexpr std::int64_t kSmallest = 256;
constexpr std::int64_t kLargest = 16384;
constexpr std::int64_t kLargestCopied = 4096;

// Runs the benchmark's bursts and keeps the mean time of one (us) as a baseline named after them.
template <class Burst>
void timeBursts(benchmark::State& state, const char* kind, Burst&& burst) {
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) burst();
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
  zorvan::bench::keepBaseline(std::string(kind) + " " + std::to_string(state.range(0)),
                              us / static_cast<double>(state.iterations()));
  state.SetComplexityN(state.range(0));
}

double perEvent(const char* kind, std::int64_t events) {
  return zorvan::bench::baselineOf(std::string(kind) + " " + std::to_string(events)) / static_cast<double>(events);
}

std::vector<std::string> burst(std::int64_t events) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(events));
  for (std::int64_t i = 0; i < events; ++i) {
    out.push_back(R"({"path":"/players/p)" + std::to_string(i) + R"(","data":{"score":)" + std::to_string(i) + "}}");
  }
  return out;
}

void BM_StreamPutsInPlace(benchmark::State& state) {
  const auto events = burst(state.range(0));
  timeBursts(state, "in place", [&] {
    ObservedValue value;
    for (const auto& event : events) {
      value.apply("put", event);
      const auto& handed = value.value();
      benchmark::DoNotOptimize(&handed);
    }
  });
}
BENCHMARK(BM_StreamPutsInPlace)->RangeMultiplier(4)->Range(kSmallest, kLargest)->Complexity();

void BM_StreamPutsCopied(benchmark::State& state) {
  const auto events = burst(state.range(0));
  timeBursts(state, "copied", [&] {
    ObservedValue value;
    for (const auto& event : events) {
      value.apply("put", event);
      std::optional<zorvan::Value> handed = *value.value();
      benchmark::DoNotOptimize(handed);
    }
  });
  if (state.range(0) != kLargestCopied) return;
  const double growth = perEvent("in place", kLargest) / perEvent("in place", kSmallest);
  const double copiedGrowth = perEvent("copied", kLargestCopied) / perEvent("copied", kSmallest);
  char figure[160], baseline[160];
  std::snprintf(figure, sizeof figure, "per event %.3g us at %lld, %.3g us at %lld (%.2fx)",
                perEvent("in place", kSmallest), static_cast<long long>(kSmallest), perEvent("in place", kLargest),
                static_cast<long long>(kLargest), growth);
  std::snprintf(baseline, sizeof baseline, "copied per event: %.3g us at %lld, %.3g us at %lld (%.2fx)",
                perEvent("copied", kSmallest), static_cast<long long>(kSmallest), perEvent("copied", kLargestCopied),
                static_cast<long long>(kLargestCopied), copiedGrowth);
  zorvan::bench::goal(state, "puts applied in place",
                      {figure, baseline,
                       zorvan::bench::ratio(perEvent("in place", kLargestCopied), perEvent("copied", kLargestCopied)),
                       "linear: per event at 16,384 <= 2x at 256", growth <= 2});
}
// Quadratic: past 4,096 events a single burst takes many seconds.
BENCHMARK(BM_StreamPutsCopied)->RangeMultiplier(4)->Range(kSmallest, kLargestCopied)->Complexity();

}  // namespace

ZORVAN_BENCH_MAIN()
