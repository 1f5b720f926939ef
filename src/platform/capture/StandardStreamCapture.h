#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace zorvan::platform {

// Sends the process's standard output and standard error (every thread, every writer: stdio,
// iostreams, plain write(2)) into one file, appended, each stream line-buffered so that the file
// holds every whole line written before a crash.
//
// start() does no disk work on its caller's thread: descriptors 1 and 2 first point at a pipe,
// whose reader (a thread of its own) makes the file, writes what it read meanwhile, and then points
// 1 and 2 at the file itself, so that from then on a line is in the file once written.
//
// Every operation answers 0 or the errno of its failure, and a failure leaves both streams where
// they were.
class StandardStreamCapture {
 public:
  // Makes the file anew on the capture's thread: 0, or why not (an errno; -1 when none is known).
  using MakeFile = std::function<int()>;
  // Told on the capture's thread whether the file could be made (0) or not (MakeFile's answer).
  using Opened = std::function<void(int)>;

  // Creates the file anew (an older one is replaced) holding only the header.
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
  // Waits until the latest capture writes straight into its file (or has given up on it).
  static bool waitUntilDirect(std::chrono::milliseconds bound);
};

}  // namespace zorvan::platform
