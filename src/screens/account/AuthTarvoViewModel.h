#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "core/config/ZorvanConfigProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/timer/ZorvanTimer.h"
#include "core/timer/ZorvanTimerDelegate.h"
#include "platform/observation/PassthroughSubject.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"
#include "presentation/widgets/WebView.h"
#include "telemetry/crash/ZorvanCrashReportProtocol.h"

namespace zorvan {

// The own-account web sign-in: the page's address, the page-load time-out, and the page's final
// redirect to the blank address, whose query is the session token.
class AuthTarvoViewModel : public ViewModel, public ZorvanTimerDelegate, public WebViewProtocol {
 public:
  AuthTarvoViewModel(bool isBinding, std::optional<std::string> clientId);
  ~AuthTarvoViewModel() override;

  // "<base>/session/signup?device_id=..&client_id=..&is_binding=..&device_name=..", values encoded.
  std::string signUpUrl() override;
  std::shared_ptr<ZorvanJsonConfigProtocol> jsonConfig() override { return jsonConfig_.get(); }
  // This screen's own page-load timer, started by the web view at each page start.
  std::shared_ptr<ZorvanTimer> timer() override { return timer_; }
  void didFinishNavigation() override;
  void checkNavigation(const platform::NavigationAction& action) override;
  // The page did not finish in time: a cancelled sign-in; the screen stays.
  void timeOut() override;

  // The close button: back to the sign-in screen, for a first sign-in.
  void close();
  // The screen has left: nothing it armed may reach the sign-in service any more.
  void screenGone();

  // The pairs of a query ("a=1&b=2"): values percent-decoded, a later key replacing an earlier
  // one, parts without "=" or with a broken escape left out.
  static std::map<std::string, std::string> parseQuery(const std::string& query);

  Lazy<ZorvanCrashReportProtocol> crash;
  Lazy<ZorvanConfigProtocol> config;
  Lazy<ZorvanRouterProtocol> router;
  Lazy<ZorvanLoggerProtocol> logger;
  Lazy<ZorvanAuthorizeServiceProtocol> auth;
  platform::PassthroughSubject<bool> isLoaderVisible;
  bool binding;
  std::optional<std::string> clientId;

 private:
  void completeWithoutToken(const std::string& why);

  Lazy<ZorvanJsonConfigProtocol> jsonConfig_;
  std::shared_ptr<ZorvanTimer> timer_ = std::make_shared<ZorvanTimer>();
  // The timer holds its delegate weakly through this: it dies with the model.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  // Set once the redirect was handled or the screen closed or left.
  bool ended_ = false;
};

}  // namespace zorvan
