/*
 * Supplies the troubles dialog's texts and carries out its three actions: uploading the log,
 * opening the help page and copying the identifier. Results return to the card through published
 * fields, while failures of the upload or the help address go to the logger.
 */
#include "screens/dialogs/TroublesDialogViewModel.h"

#include <zorvan/Error.h>

#include "core/device/Device.h"
#include "core/settings/ServiceAddresses.h"
#include "platform/application/UrlOpener.h"
#include "platform/ui/Pasteboard.h"
#include "platform/url/Url.h"

namespace zorvan {

TroublesDialogViewModel::TroublesDialogViewModel() {
  resolveBundle();
  headerLabel = string("troubles_header_label");
  textLabel = string("troubles_text_label");
  deviceIdLabel = string("troubles_device_id_label");
  // The qualified call reaches the free function, which the member of the same name hides. Without
  // an identifier the card shows "-", and copying yields that too.
  deviceId = zorvan::deviceId().value_or("-");
  buttonSendLogsLabel = string("troubles_button_1");
  buttonContactSupportLabel = string("troubles_button_2");
  copiedLabel = string("troubles_button_copy");
}

void TroublesDialogViewModel::sendLogs() {
  const auto token = storageData->loadTokenFromDefaults();
  const auto path = logCollector->logRedirector()->getPathDirectory("zorvan_log.log");
  auto request = api->mobileLog(path, token);
  // The callback owns the model, so it survives a dialog closed during the upload. This requires
  // the model to be held by a shared_ptr.
  request->upload([self = shared_from_this()](const std::optional<Error>& error) {
    if (error) {
      self->logger->verboseError("upload logs failure", error);
      return;
    }
    self->logger->verbose("upload logs success");
    self->buttonSendLogsLabel = self->string("troubles_button_3");
    self->isEnabledSendLogs = true;
  });
}

std::optional<std::string> TroublesDialogViewModel::helpPageAddress(const std::string& locale) {
  // The stored locale comes from a server answer: it may only ever name one host label.
  const bool oneLabel = !locale.empty() && locale.size() <= 63 && locale.front() != '-' && locale.back() != '-' &&
                        locale.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-") ==
                            std::string::npos;
  if (!oneLabel) return std::nullopt;
  // "EN" gives the host "EN." plus the help site, whereas "a.b" was rejected above for its dot.
  auto address = "https://" + locale + "." + serviceAddresses().helpSite + "/help";
  if (!platform::Url::parse(address)) return std::nullopt;
  return address;
}

void TroublesDialogViewModel::contactSupport() {
  // "EN" replaces only an absent locale; a stored empty string is rejected and logged.
  const auto locale = storageData->loadString("locale").value_or("EN");
  auto address = helpPageAddress(locale);
  if (!address) {
    logger->verboseError("sdk support open", Error::make(-1, "is not url"));
    return;
  }
  platform::urlOpener()->open(*address);
}

void TroublesDialogViewModel::copyDeviceId() {
  isCopied = true;
  platform::Pasteboard::general().setString(deviceId());
}

}  // namespace zorvan
