#pragma once

#include <map>
#include <mutex>
#include <string>

#include "emulator/Service.h"

namespace zorvan::emulator {

// The publisher's parameter service ("<base>/params/api/get/<name>_ios_params"): answers the
// parameter set it was given for a name, or 404.
class ParameterService final : public Service {
 public:
  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;
  void setParameterSet(const std::string& name, Json parameters);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Json> sets_;
};

}  // namespace zorvan::emulator
