#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::testing {

// How a child process ended.
struct ChildExit {
  bool exited = false;
  int status = -1;   // exit status, when exited
  int signal = 0;    // the signal that ended it, when not exited
  std::string output;  // what it wrote to its own standard output and error
  std::string sanitizerReport;  // what a sanitizer of the child reported (its reports go to a file of their own)

  // How it ended, what it wrote, what its sanitizers reported and the content of each of `files`
  // (a log the child captured, say): the message of a failed assertion about the child.
  std::string describe(const std::vector<std::string>& files = {}) const;
};

// Runs the test helper program (the game process of the tests) with the arguments, in this
// process's environment changed by `environment` (a value of none removes the variable), and waits
// for it to end.
ChildExit runChild(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::optional<std::string>>& environment);

}  // namespace zorvan::testing
