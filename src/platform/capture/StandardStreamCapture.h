#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace zorvan::platform {

// Sends the process's standard output and standard error (every thread, every writer: stdio,
// iostreams, plain write(2)) into one file, appended, each stream line-buffered.
//
// start() does no disk work on its caller's thread: descriptors 1 and 2 point at a pipe, whose
// reader (a thread of its own) makes the file and writes into it what it reads, within the file's
// bound (RotatingLogFile.h). The file is opened without waiting and only when it is a regular
// file: a FIFO, a device or a link at its path is refused. A failed write of the reader drops its
// text but the reader goes on reading, so the game's output keeps flowing whatever the disk does.
// At the process's exit, what the pipe still holds is written first (waited for a bounded time),
// then the streams point at the file itself for the exit's own lines, and the reader ends.
//
// Every operation answers 0 or the errno of its failure, and a failure leaves both streams where
// they were.
class StandardStreamCapture {
 public:
  // Makes the file anew on the capture's thread: 0, or why not (an errno; -1 when none is known).
  using MakeFile = std::function<int()>;
  // Told on the capture's thread whether the file could be made (0) or not (MakeFile's answer).
  using Opened = std::function<void(int)>;

  // Creates the file anew (an older one is emptied, its rotated part removed) holding only the
  // header; a path that holds no regular file is refused (EINVAL) and left alone.
  static int createFile(const std::string& path, std::string_view header);
  // Captures both streams from now on into the file at `path`, which `make` makes on the capture's
  // thread. When it cannot be made, the streams go back where they were and what was captured
  // meanwhile goes to the former standard error.
  static int start(const std::string& path, MakeFile make, Opened opened);
  // Flushes both streams and points them back where they went before start(); what the pipe still
  // held reaches the file first (waited for at most a bounded time). Descriptors 1 and 2 are never
  // left closed: a file opened later would get their numbers and receive log lines.
  static void stop();
  static bool active();
  // Waits until the latest capture writes into its file (or has given up on it).
  static bool waitUntilDirect(std::chrono::milliseconds bound);
};

}  // namespace zorvan::platform
