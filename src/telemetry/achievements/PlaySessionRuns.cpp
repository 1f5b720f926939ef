#include "telemetry/achievements/PlaySessionRuns.h"

#include <algorithm>
#include <limits>

#include "core/storage/ValueReading.h"

namespace zorvan {
namespace {

using Wide = __int128;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t clamp64(Wide value) {
  if (value > kMax) return kMax;
  if (value < kMin) return kMin;
  return static_cast<std::int64_t>(value);
}

// Where the run's last session ends, in a range wide enough for any stored values.
Wide end(const PlaySessionRun& run) { return Wide(run.start) + Wide(run.count) * run.length; }

bool sound(const PlaySessionRun& run) {
  if (run.sequence < 0 || run.count < 1) return false;
  // Only runs of one session may have no length (or, from an old list, a negative one).
  if (run.count > 1 && run.length < 1) return false;
  const Wide last = end(run);
  return last >= kMin && last <= kMax;
}

}  // namespace

Value PlaySessionRun::encode() const { return Value::array({sequence, start, length, count}); }

std::optional<PlaySessionRun> PlaySessionRun::decode(const Value& value) {
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  std::int64_t fields[4];
  for (std::size_t i = 0; i < 4; ++i) {
    // Only whole numbers that fit, as written: a stored record is no place for fractions.
    if (!value[i].is_number_integer()) return std::nullopt;
    auto field = exactInt64(value[i]);
    if (!field) return std::nullopt;
    fields[i] = *field;
  }
  PlaySessionRun run{fields[0], fields[1], fields[2], fields[3]};
  if (!sound(run)) return std::nullopt;
  return run;
}

void PlaySessionRuns::append(const ZorvanTimeSession& session) {
  const std::int64_t length = session.calculate();
  if (!runs_.empty()) {
    auto& last = runs_.back();
    if (length > 0 && last.length == length && end(last) == session.startTime() &&
        Wide(session.stopTime()) - session.startTime() == length && last.count < kMax) {
      ++last.count;
      return;
    }
  }
  runs_.push_back(PlaySessionRun{nextSequence_++, session.startTime(), length, 1});
}

void PlaySessionRuns::appendRun(const PlaySessionRun& run) {
  if (!sound(run) || run.sequence < nextSequence_) return;
  runs_.push_back(run);
  nextSequence_ = run.sequence + 1;
}

std::int64_t PlaySessionRuns::lengthStartedAfter(std::int64_t time) const {
  Wide sum = 0;
  for (const auto& run : runs_) {
    Wide counted = run.count;
    if (run.start <= time) {
      // Session i started after the time when start + i * length > time.
      counted = run.length > 0 ? std::max<Wide>(0, run.count - ((Wide(time) - run.start) / run.length + 1)) : 0;
    }
    sum += counted * run.length;
  }
  return clamp64(sum);
}

std::vector<std::int64_t> PlaySessionRuns::removeEndedBefore(std::int64_t limit) {
  std::vector<std::int64_t> changed;
  for (auto& run : runs_) {
    // Session i ends at start + (i + 1) * length: the first ones of a run end first.
    Wide gone = 0;
    if (run.length > 0) {
      const Wide room = Wide(limit) - run.start;
      if (room > 0) gone = std::min<Wide>(run.count, (room - 1) / run.length);
    } else if (end(run) < limit) {
      gone = run.count;
    }
    if (gone == 0) continue;
    run.count -= static_cast<std::int64_t>(gone);
    run.start = clamp64(Wide(run.start) + gone * run.length);
    changed.push_back(run.sequence);
  }
  std::erase_if(runs_, [](const PlaySessionRun& run) { return run.count == 0; });
  return changed;
}

std::vector<ZorvanTimeSession> PlaySessionRuns::sessions() const {
  std::vector<ZorvanTimeSession> out;
  for (const auto& run : runs_) {
    for (std::int64_t i = 0; i < run.count; ++i) {
      const auto start = clamp64(Wide(run.start) + Wide(i) * run.length);
      out.emplace_back(start, clamp64(Wide(start) + run.length));
    }
  }
  return out;
}

}  // namespace zorvan
