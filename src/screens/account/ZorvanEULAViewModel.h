#pragma once

#include <memory>
#include <string>

#include "core/config/ZorvanBundleProtocol.h"
#include "core/container/Lazy.h"
#include "platform/observation/ObservableObject.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanEULADelegate.h"
#include "presentation/router/ZorvanRouterProtocol.h"

namespace zorvan {

// The licence-agreement screen's view model: its four texts, filled once when it is made, and
// the delegate that hears the player's choice (the router).
class ZorvanEULAViewModel : public platform::ObservableObject {
 public:
  explicit ZorvanEULAViewModel(std::shared_ptr<ZorvanEULADelegate> delegate = nullptr);

  // Opens the agreement; the card stays.
  void read();
  // Closes the card, then accepts.
  void accept();

  Lazy<ZorvanBundleProtocol> bundle;
  Lazy<ZorvanRouterProtocol> router;
  std::shared_ptr<ZorvanEULADelegate> delegate;
  platform::Published<std::string> title{this};
  platform::Published<std::string> description{this};
  platform::Published<std::string> readButton{this};
  platform::Published<std::string> acceptButton{this};
};

}  // namespace zorvan
