#pragma once

#include <zorvan/ZorvanInterCodeError.h>

#include <functional>
#include <string>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/container/Lazy.h"
#include "platform/observation/ObservableObject.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"

namespace zorvan {

// The sign-in attention screen's view model: why the server refused a sign-in, and what runs
// once the card has closed (the sign-in screen again).
class AttentionAuthViewModel : public platform::ObservableObject {
 public:
  AttentionAuthViewModel(ZorvanInterCodeError error, std::function<void()> callback);

  // The localised explanation of a refusal.
  std::string errorText(ZorvanInterCodeError error);
  // Closes the card, then runs the callback.
  void close();

  Lazy<ZorvanBundleProtocol> bundle;
  Lazy<ZorvanRouterProtocol> router;
  platform::Published<std::string> header{this};
  platform::Published<std::string> text{this};
  platform::Published<std::string> label{this};
  ZorvanInterCodeError error;
  std::function<void()> callback;
};

}  // namespace zorvan
