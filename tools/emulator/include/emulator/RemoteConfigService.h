#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "emulator/FirebaseProject.h"
#include "emulator/InstallationsService.h"
#include "emulator/Service.h"

namespace zorvan::emulator {

// Firebase Remote Config's client fetch ("<base>/remoteconfig/v1/projects/<project>/namespaces/
// firebase:fetch"): answers the template's values, which a test sets, as texts. Each template
// version has its ETag; a fetch that sends the current one hears NO_CHANGE. A value under a
// percentage condition goes only to a registered installation (its fid as appInstanceId, a live
// auth token of it in X-Goog-Firebase-Installations-Auth) that falls in the percentage; any other
// fetch hears the parameter's default value.
class RemoteConfigService final : public Service {
 public:
  RemoteConfigService(std::shared_ptr<const FirebaseProject> project,
                      std::shared_ptr<const InstallationsService> installations);

  void mount(Routes& routes) override;
  Json settings(const std::string& baseUrl) const override;

  // Replaces the template's values (a new version); an empty map publishes an empty template.
  void setValues(std::map<std::string, std::string> values);
  void setValue(const std::string& key, const std::string& value);
  // The key's value for `percent` (0 to 100) of the registered installations; setValue gives its default.
  void setPercentValue(const std::string& key, const std::string& value, int percent);
  // Fetches answered with values or NO_CHANGE.
  int fetchCount() const;

 private:
  struct PercentValue {
    std::string value;
    int percent;
  };
  Response fetch(const Request& request);
  // The installation's place from 0 to 99 in the percentage conditions; none when the fetch does
  // not come from a registered installation.
  std::optional<int> percentile(const Request& request, const Json& body) const;

  const std::shared_ptr<const FirebaseProject> project_;
  const std::shared_ptr<const InstallationsService> installations_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> values_;
  std::map<std::string, PercentValue> percentValues_;
  int version_ = 0;  // 0: no template yet
  int fetches_ = 0;
};

}  // namespace zorvan::emulator
