#pragma once

#include <cstdint>
#include <string>

#include "core/container/Lazy.h"
#include "core/logging/ZorvanLoggerProtocol.h"
#include "core/storage/ZorvanStorageDataProtocol.h"
#include "network/api/ZorvanApiAuth.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"
#include "telemetry/logs/ZorvanLogCollector.h"

namespace zorvan {

// The troubles dialog's view model: the device identifier to copy, the log upload and the help
// page.
class TroublesDialogViewModel : public ViewModel, public std::enable_shared_from_this<TroublesDialogViewModel> {
 public:
  TroublesDialogViewModel();

  void sendLogs();
  void contactSupport();
  void copyDeviceId();
  // The help page for a stored locale, or none when the locale is not one host label.
  static std::optional<std::string> helpPageAddress(const std::string& locale);

  Lazy<ZorvanRouterProtocol> router;
  Lazy<ZorvanApiAuth> api;
  Lazy<ZorvanLogCollector> logCollector;
  Lazy<ZorvanStorageDataProtocol> storageData;
  Lazy<ZorvanLoggerProtocol> logger;

  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
  platform::Published<std::string> deviceIdLabel{this};
  platform::Published<std::string> deviceId{this};
  platform::Published<std::string> buttonSendLogsLabel{this};
  platform::Published<std::string> buttonContactSupportLabel{this};
  platform::Published<std::int64_t> maxWidth{this, 350};
  platform::Published<bool> isCopied{this, false};
  platform::Published<std::string> copiedLabel{this};
  platform::Published<bool> isEnabledSendLogs{this, false};
};

}  // namespace zorvan
