#pragma once

#include <memory>

#include "core/config/ZorvanBundleProtocol.h"

namespace zorvan {

namespace platform {
class Application;
}

// The library's resource bundle and the application's main bundle and property list.
class ZorvanBundle final : public ZorvanBundleProtocol {
 public:
  // Without an application, the running one (platform::Application::current()) is asked each time.
  explicit ZorvanBundle(std::shared_ptr<const platform::Bundle> bundle,
                        std::shared_ptr<const platform::Application> application = nullptr);

  std::string string(const std::string& key) override;
  std::optional<std::string> path(const std::optional<std::string>& resource,
                                  const std::optional<std::string>& type) override;
  const platform::Bundle& getBundle() override;
  std::optional<std::string> mainPath(const std::optional<std::string>& resource,
                                      const std::optional<std::string>& type) override;
  std::optional<Value> object(const std::string& key) override;

 private:
  std::shared_ptr<const platform::Application> application() const;

  const std::shared_ptr<const platform::Bundle> bundle_;
  const std::shared_ptr<const platform::Application> application_;
};

}  // namespace zorvan
