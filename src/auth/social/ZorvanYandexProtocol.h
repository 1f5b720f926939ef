/*
 * Adds one pure virtual query to the shared social adapter interface.
 */
#pragma once

#include "auth/social/ZorvanSocialAdapterProtocol.h"

namespace zorvan {

class ZorvanYandexProtocol : public ZorvanSocialAdapterProtocol {
 public:
  virtual bool isEnabledSendPost() = 0;
};

}  // namespace zorvan
