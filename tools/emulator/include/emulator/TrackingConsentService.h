#pragma once

#include <mutex>
#include <string>

#include "emulator/Service.h"

namespace zorvan::emulator {

// The player's answer to the system's tracking prompt ("<base>/consent/answer"):
// {"status": "authorized" | "denied" | "restricted"}, as a test sets it (denied at first).
class TrackingConsentService final : public Service {
 public:
  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  void setAnswer(const std::string& status);
  // How many prompts were answered.
  int promptCount() const;

 private:
  mutable std::mutex mutex_;
  std::string answer_ = "denied";
  int prompts_ = 0;
};

}  // namespace zorvan::emulator
