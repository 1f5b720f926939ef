#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "emulator/FirebaseProject.h"
#include "emulator/Service.h"

namespace zorvan::emulator {

// Firebase Remote Config's client fetch ("<base>/remoteconfig/v1/projects/<project>/namespaces/
// firebase:fetch"): answers the template's values, which a test sets, as texts. Each template
// version has its ETag; a fetch that sends the current one hears NO_CHANGE.
class RemoteConfigService final : public Service {
 public:
  explicit RemoteConfigService(std::shared_ptr<const FirebaseProject> project);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // Replaces the template's values (a new version); an empty map publishes an empty template.
  void setValues(std::map<std::string, std::string> values);
  void setValue(const std::string& key, const std::string& value);
  // Fetches answered with values or NO_CHANGE.
  int fetchCount() const;

 private:
  Response fetch(const Request& request);

  const std::shared_ptr<const FirebaseProject> project_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
  int version_ = 0;  // 0: no template yet
  int fetches_ = 0;
};

}  // namespace zorvan::emulator
