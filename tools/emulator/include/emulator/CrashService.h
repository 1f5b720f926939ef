#pragma once

#include <mutex>
#include <vector>

#include "emulator/Service.h"

namespace zorvan::emulator {

// The crash ingestion service ("<base>/crashes/api/reports"): takes one crash or error report as
// a JSON object and keeps it.
class CrashService final : public Service {
 public:
  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  std::vector<Json> reports() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Json> reports_;
};

}  // namespace zorvan::emulator
