// A burst of small put events applied to an observed database value as the stream's thread
// applies them: in place, the value handed on by reference (256 to 16,384 events), against the
// baseline of the same events with a copy of the whole value handed on per event (256 to 4,096).
// Each event adds one child, so the value grows with the burst; the reported complexity shows the
// cost per burst (linear in place, quadratic copied).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/firebase/ObservedValue.h"

namespace {

using zorvan::platform::ObservedValue;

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
  for (auto _ : state) {
    ObservedValue value;
    for (const auto& event : events) {
      value.apply("put", event);
      const auto& handed = value.value();
      benchmark::DoNotOptimize(&handed);
    }
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StreamPutsInPlace)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_StreamPutsCopied(benchmark::State& state) {
  const auto events = burst(state.range(0));
  for (auto _ : state) {
    ObservedValue value;
    for (const auto& event : events) {
      value.apply("put", event);
      std::optional<zorvan::Value> handed = *value.value();
      benchmark::DoNotOptimize(handed);
    }
  }
  state.SetComplexityN(state.range(0));
}
// Quadratic: past 4,096 events a single burst takes many seconds.
BENCHMARK(BM_StreamPutsCopied)->RangeMultiplier(4)->Range(256, 4096)->Complexity();

}  // namespace

BENCHMARK_MAIN();
