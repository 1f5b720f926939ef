#pragma once

#include <memory>
#include <string>

namespace zorvan::platform {

// Tells processes over one data directory whether the process that wrote a token still runs.
// Each process leaves a file named by a random token in a shared folder and holds an advisory lock
// on it for as long as it lives; the system lets the lock go when the process ends, however it ends
// (a kill included), so a token whose file is not locked belongs to a process that is gone.
class ProcessPresence {
 public:
  // Enters the folder (made when missing); none when no file can be made or locked there.
  static std::shared_ptr<ProcessPresence> enter(const std::string& folder);
  ~ProcessPresence();
  ProcessPresence(const ProcessPresence&) = delete;
  ProcessPresence& operator=(const ProcessPresence&) = delete;

  // This process's token: 32 hexadecimal digits.
  const std::string& token() const { return token_; }
  // Whether the process that holds the token still runs: true for this process's own token; false
  // for an unknown or malformed token, whose leftover file (if any) is removed.
  bool isAlive(const std::string& token) const;

 private:
  ProcessPresence(std::string folder, std::string token, int fd);

  const std::string folder_;
  const std::string token_;
  int fd_ = -1;
};

}  // namespace zorvan::platform
