#pragma once

#include <memory>

#include "auth/social/ZorvanAppleProtocol.h"
#include "auth/social/ZorvanFacebookProtocol.h"
#include "auth/social/ZorvanOdnoklassnikiProtocol.h"
#include "auth/social/ZorvanSNType.h"
#include "auth/social/ZorvanVKProtocol.h"
#include "auth/social/ZorvanYandexProtocol.h"
#include "core/container/Lazy.h"
#include "telemetry/crash/ZorvanCrashReportProtocol.h"

namespace zorvan {

// Picks the provider adapter for a sign-in kind and fans the launch, opened URLs, sign-out and the
// client id out to all five. Each holder owns its own manager; the adapters are shared.
class ZorvanSNManager {
 public:
  using Result = ZorvanSocialAdapterProtocol::Result;

  virtual ~ZorvanSNManager() = default;

  virtual void authorize(bool isBinding, ZorvanSNType type, Result callback);
  virtual void logoutAll();
  virtual void openURL(const platform::Url& url);
  // True whatever the adapters answer.
  virtual bool didFinishLaunching(platform::Application& application, const std::optional<Value>& options);
  virtual void setClientId(const std::string& clientId);

  std::shared_ptr<ZorvanFacebookProtocol> facebook() const { return facebook_.get(); }
  std::shared_ptr<ZorvanVKProtocol> vk() const { return vk_.get(); }
  std::shared_ptr<ZorvanOdnoklassnikiProtocol> ok() const { return ok_.get(); }
  std::shared_ptr<ZorvanAppleProtocol> apple() const { return apple_.get(); }
  std::shared_ptr<ZorvanYandexProtocol> yandex() const { return yandex_.get(); }

 private:
  // In the fan-out order: Apple, Facebook, OK, VK, Yandex.
  std::vector<std::shared_ptr<ZorvanSocialAdapterProtocol>> all() const;

  Lazy<ZorvanCrashReportProtocol> crash_;
  Lazy<ZorvanFacebookProtocol> facebook_;
  Lazy<ZorvanVKProtocol> vk_;
  Lazy<ZorvanOdnoklassnikiProtocol> ok_;
  Lazy<ZorvanAppleProtocol> apple_;
  Lazy<ZorvanYandexProtocol> yandex_;
};

}  // namespace zorvan
