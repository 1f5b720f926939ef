#pragma once

#include <string>
#include <string_view>

namespace zorvan::platform {

// Sends the process's standard output and standard error (every thread, every writer: stdio,
// iostreams, plain write(2)) into one file, appended, each stream line-buffered so that the file
// holds every whole line written before a crash.
//
// Every operation answers 0 or the errno of its failure, and a failure leaves both streams where
// they were.
class StandardStreamCapture {
 public:
  // Creates the file anew (an older one is replaced) holding only the header.
  static int createFile(const std::string& path, std::string_view header);
  // Points descriptors 1 and 2 at the file, opened for appending.
  static int start(const std::string& path);
  // Flushes both streams and points them back where they went before start(). Descriptors 1 and
  // 2 are never left closed: a file opened later would get their numbers and receive log lines.
  static void stop();
  static bool active();
};

}  // namespace zorvan::platform
