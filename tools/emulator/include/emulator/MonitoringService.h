#pragma once

#include <mutex>
#include <vector>

#include "emulator/Service.h"

namespace zorvan::emulator {

// The publisher's monitoring service ("<base>/monitoring/events"): keeps every event it receives.
class MonitoringService final : public Service {
 public:
  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  std::vector<Json> events() const;
  // How many events arrived, without copying them (benchmarks poll it).
  std::size_t eventCount() const;
  // Forgets the events received so far (a long benchmark keeps the emulator's memory flat).
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Json> events_;
};

}  // namespace zorvan::emulator
