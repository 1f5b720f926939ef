#pragma once

#include <zorvan/ZorvanInterCodeError.h>

#include <functional>

#include "platform/observation/ObservableObject.h"

namespace zorvan {

// The sign-in attention screen's view model: the server code it explains and what runs after it closes.
class AttentionAuthViewModel : public platform::ObservableObject {
 public:
  AttentionAuthViewModel(ZorvanInterCodeError error, std::function<void()> callback);

  ZorvanInterCodeError error;
  std::function<void()> callback;
};

}  // namespace zorvan
