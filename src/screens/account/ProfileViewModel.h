#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/service/ZorvanAuthorizeServiceProtocol.h"
#include "core/config/ZorvanJsonConfigProtocol.h"
#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "network/api/ZorvanApiAuth.h"
#include "platform/observation/PassthroughSubject.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanProfileDelegate.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"
#include "telemetry/analytics/ZorvanAnalytics.h"
#include "telemetry/logs/ZorvanLogCollector.h"

namespace zorvan {

// The account profile's view model: the player's greeting and identifiers, which optional parts
// show, and every account action of the screen. It reads nothing until its card is shown
// (update()). The five subjects carry "shown" as true, whatever their names say.
class ProfileViewModel : public ViewModel, public std::enable_shared_from_this<ProfileViewModel> {
 public:
  explicit ProfileViewModel(std::shared_ptr<ZorvanProfileDelegate> delegate);

  // Refills the texts, reads the two switches and the stored account, and sends the five flags.
  void update();
  void updateLabels();
  void updateAccount();

  // Shows the loading overlay, uploads the log, then opens the support page with a one-time
  // token; without a configured page only the overlay goes away.
  void openSupport();
  void uploadLogs();
  void buildSupportUrl(const std::string& base, std::function<void(const std::string&)> completion);
  void openSupportUrl(const std::optional<std::string>& text);
  void showDeleteConfirmation();

  void linkAccount(bool isBinding);
  void readLicense();
  void shareLogs();
  void requestDeletion();
  void requestLogout();
  void closeProfile();

  Lazy<ZorvanJsonConfigProtocol> jsonConfig;
  Lazy<ZorvanLogCollector> logCollector;
  Lazy<ZorvanStorageDataProtocol> storageData;
  Lazy<ZorvanRouterProtocol> router;
  Lazy<ZorvanApiAuth> api;
  Lazy<ZorvanLoggerProtocol> logger;
  Lazy<ZorvanAnalytics> analytics;
  Lazy<ZorvanAuthorizeServiceProtocol> auth;
  platform::PassthroughSubject<bool> isLabelHidden;
  platform::PassthroughSubject<bool> isSnButtonHidden;
  platform::PassthroughSubject<bool> isPortalId;
  platform::PassthroughSubject<bool> isShareLogsButtonHidden;
  platform::PassthroughSubject<bool> isDeleteAccountButtonHidden;
  std::shared_ptr<ZorvanProfileDelegate> delegate;
  bool isGuest = false;
  platform::Published<std::string> username{this};
  platform::Published<std::string> portalId{this};
  platform::Published<std::string> userGameId{this};
  platform::Published<std::string> sighinLabel{this};
  platform::Published<std::string> enterToAnotherAccountLabel{this};
  platform::Published<std::string> licenseButtonLabel{this};
  platform::Published<std::string> shareLogsButtonLabel{this};
  platform::Published<std::string> deleteAccountButtonLabel{this};
  platform::Published<std::string> linkButtonLabel{this};
  platform::Published<std::string> playerProfile{this};
  platform::Published<std::string> supportButtonLabel{this};
  platform::Published<std::string> logoutButtonLabel{this};
  platform::Published<std::string> welcomeLabel{this};
  platform::Published<std::int64_t> maxWidth{this, 350};
};

}  // namespace zorvan
