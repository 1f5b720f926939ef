#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <zorvan/Value.h>
#include <zorvan/ZorvanTimeSession.h>

namespace zorvan {

// Sessions that follow each other without a gap and have one length: the ten-second sessions of a
// stretch of play make one run. Session i (from 0) starts at start + i * length.
struct PlaySessionRun {
  std::int64_t sequence = 0;  // order of the run among all runs ever made
  std::int64_t start = 0;     // seconds since 1970
  std::int64_t length = 0;    // of each session; negative only in a lone session read from an old list
  std::int64_t count = 0;

  // [sequence, start, length, count]; none for a value that is not a sound run.
  Value encode() const;
  static std::optional<PlaySessionRun> decode(const Value& value);

  bool operator==(const PlaySessionRun&) const = default;
};

// The play sessions of the achievements, oldest first, kept as runs: the same answers as the
// list of sessions they stand for, in room and time that grow with the runs, not the sessions.
class PlaySessionRuns {
 public:
  // Adds a session after the others; it extends the last run when it starts where that run ends
  // and has its length.
  void append(const ZorvanTimeSession& session);
  // Adds a run read back from storage, after the others.
  void appendRun(const PlaySessionRun& run);
  // The summed length of the sessions that started after the time (held at the 64-bit range).
  std::int64_t lengthStartedAfter(std::int64_t time) const;
  // Drops the sessions that ended before the limit; answers the sequences of the runs it changed.
  std::vector<std::int64_t> removeEndedBefore(std::int64_t limit);

  bool empty() const { return runs_.empty(); }
  const std::vector<PlaySessionRun>& runs() const { return runs_; }
  // The sequence the next new run takes.
  std::int64_t nextSequence() const { return nextSequence_; }
  // Each session on its own, oldest first.
  std::vector<ZorvanTimeSession> sessions() const;

 private:
  std::vector<PlaySessionRun> runs_;
  std::int64_t nextSequence_ = 0;
};

}  // namespace zorvan
