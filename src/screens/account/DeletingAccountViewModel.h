#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/container/Lazy.h"
#include "platform/observation/Published.h"
#include "presentation/router/ZorvanRouterProtocol.h"
#include "presentation/viewmodel/ViewModel.h"

namespace zorvan {

// The account-deletion dialog's view model: the choice between deleting the progress (one
// confirmation) and the whole account (two), or going back to the profile. The confirmations'
// actions hold the model, so they still work after its card is gone.
class DeletingAccountViewModel : public ViewModel, public std::enable_shared_from_this<DeletingAccountViewModel> {
 public:
  using Action = std::function<void()>;

  DeletingAccountViewModel();

  void showCompletelyDeleteAlert(Action action);
  void showReallyDeleteAccountAlert(Action action);
  void showReallyDeleteProgressAlert(Action action);
  void performAccountDeletion();
  void performProgressDeletion();
  void close();
  // The two choices of the card: each closes it, then asks for confirmation.
  void chooseProgressDeletion();
  void chooseAccountDeletion();

  Lazy<ZorvanRouterProtocol> router;
  platform::Published<std::string> headerLabel{this};
  platform::Published<std::string> textLabel{this};
  platform::Published<std::string> btn1Label{this};
  platform::Published<std::string> btn2Label{this};

 private:
  void confirm(const std::string& titleKey, const std::string& textKey, Action action);
};

}  // namespace zorvan
