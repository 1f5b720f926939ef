/*
 * Fills the profile card's texts and flags on update() and carries out its buttons' actions
 * through the router, the authorization service and the SDK. update() sets the texts, sends the
 * two configured switches and ends with the account, which also decides isGuest. Deletion and
 * logout branch on that kept value, so before the first update() they take the path of a player
 * who is not a guest. Support is a chain of log upload, token request and opening the address.
 * Support and the delete confirmation call shared_from_this(), so a shared_ptr must own the model.
 */
#include "screens/account/ProfileViewModel.h"

#include <zorvan/ZorvanSDK.h>
#include <zorvan/ZorvanVersion.h>

#include "core/utils/UrlWithQuery.h"
#include "platform/application/UrlOpener.h"
#include "platform/device/DeviceFacts.h"
#include "platform/url/Url.h"

namespace zorvan {

ProfileViewModel::ProfileViewModel(std::shared_ptr<ZorvanProfileDelegate> delegate) {
  resolveBundle();
  // Needs this->, because the parameter hides the member of the same name.
  this->delegate = std::move(delegate);
}

void ProfileViewModel::update() {
  updateLabels();
  const bool deleteEnabled = jsonConfig->getBool("ZorvanDeleteAccountEnabled", true);
  const bool shareEnabled = jsonConfig->getBool("ZorvanLogCollectorEnabled", true);
  isShareLogsButtonHidden.send(shareEnabled);
  isDeleteAccountButtonHidden.send(deleteEnabled);
  updateAccount();
}

void ProfileViewModel::updateLabels() {
  welcomeLabel = string("welcome");
  playerProfile = string("player_profile");
  licenseButtonLabel = string("license");
  // The key starts with a Cyrillic "с" (U+0441), as the string tables have it.
  shareLogsButtonLabel = string("сollect_logs");
  deleteAccountButtonLabel = string("delete_account");
  linkButtonLabel = string("link");
  sighinLabel = string("save_game_progress_guest_text");
  enterToAnotherAccountLabel = string("enter_to_another_account");
  logoutButtonLabel = string("logout");
  supportButtonLabel = string("support");
}

void ProfileViewModel::updateAccount() {
  // The "-" stays when there is no account; with one, a guest text of "Guest" gives "Guest!".
  username = "-";
  isPortalId.send(true);
  const auto account = auth->getAccount();
  userGameId = account ? std::to_string(account->userGameId()) : "0";
  if (account) {
    const std::string name = account->isGuest() ? string("guest") : account->displayName().value_or("");
    username = name + "!";
    // A portal id of 0 takes back the true sent above, so a subscriber hears true and then false.
    if (account->portalId() == 0) isPortalId.send(false);
    portalId = std::to_string(account->portalId());
  } else {
    portalId = "0";
  }
  // No account counts as not a guest, so the guest's label and link buttons stay off.
  isGuest = account && account->isGuest();
  isLabelHidden.send(isGuest);
  isSnButtonHidden.send(isGuest);
}

void ProfileViewModel::openSupport() {
  router->showLoadingView();
  analytics->trackEvent("sdk_support_open");
  // Runs before the page is looked up, so the log goes out even when no support page is
  // configured. Its outcome does not change what follows.
  uploadLogs();
  auto base = jsonConfig->checkJsonWithString("ZorvanWebSupportUrl");
  if (!base) {
    router->dismissLoading();
    return;
  }
  buildSupportUrl(*base, [self = shared_from_this()](const std::string& address) { self->openSupportUrl(address); });
}

void ProfileViewModel::uploadLogs() {
  auto token = storageData->loadTokenFromDefaults();
  // Without a stored token nothing is uploaded, and openSupport() simply carries on.
  if (!token) return;
  const std::string path = logCollector->logRedirector()->getPathDirectory(ZorvanLogCollector::kLogFileName);
  auto request = api->mobileLog(path, token);
  request->upload([log = logger.get()](const std::optional<Error>& error) {
    if (!log) return;
    if (error) {
      log->verboseError("upload logs failure", error);
    } else {
      log->verbose("upload logs success");
    }
  });
}

void ProfileViewModel::buildSupportUrl(const std::string& base, std::function<void(const std::string&)> completion) {
  const auto device = platform::deviceFacts();
  Value parameters = Value::object();
  parameters["device_model"] = device->model();
  parameters["os_version"] = device->systemVersion();
  parameters["os_name"] = device->systemName();
  parameters["project_id"] = jsonConfig->checkJsonWithString("ZorvanAnalyticsProjectId").value_or("");
  parameters["sdk_version"] = kZorvanSdkVersion;
  // The completion holds this model until the token request has answered.
  auth->getFlashToken([self = shared_from_this(), base, parameters, completion = std::move(completion)](
                          const std::optional<std::string>& flashToken, const std::optional<Error>&) mutable {
    // The error is not looked at: without a token mobile_flash is empty and the address is still
    // built. The lambda is mutable because it writes into its own copy of parameters.
    parameters["mobile_flash"] = flashToken.value_or("");
    if (completion) completion(urlWithQuery(base, parameters));
  });
}

void ProfileViewModel::openSupportUrl(const std::optional<std::string>& text) {
  // The card and the overlay go away before the address is checked, so an invalid one leaves just
  // a log entry.
  router->dismiss();
  router->dismissLoading();
  if (text && platform::Url::parse(*text)) {
    platform::urlOpener()->open(*text);
  } else {
    logger->verboseError("sdk support url is not valid", std::nullopt);
  }
}

void ProfileViewModel::showDeleteConfirmation() {
  router->showAlertView(string("title_really_delete_account"), string("really_delete_account"),
                        [self = shared_from_this()] {
                          self->router->dismiss();
                          ZorvanSDK::deleteAccount();
                        });
}

void ProfileViewModel::linkAccount(bool isBinding) {
  router->dismiss();
  auth->startBinding(isBinding);
}

void ProfileViewModel::readLicense() {
  if (delegate) delegate->zorvanRead();
}

void ProfileViewModel::shareLogs() { logCollector->sendLogs(); }

void ProfileViewModel::requestDeletion() {
  router->dismiss();
  // A guest confirms in an alert; another player goes to the router's deletion view.
  if (isGuest) {
    showDeleteConfirmation();
  } else {
    router->showDeletingAccountView();
  }
}

void ProfileViewModel::requestLogout() {
  router->dismiss();
  // A guest sees the attention dialog first instead of being logged out at once.
  if (isGuest) {
    router->showAttentionView();
  } else {
    ZorvanSDK::logout();
  }
}

void ProfileViewModel::closeProfile() {
  router->dismiss();
  analytics->trackEvent("sdk_profile_close");
  auth->authCanceled();
}

}  // namespace zorvan
