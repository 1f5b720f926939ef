#pragma once

#include "auth/social/SocialAdapterStandIn.h"
#include "auth/social/ZorvanYandexProtocol.h"

namespace zorvan {

// Stand-in until the Yandex adapter is built.
class ZorvanYandex : public SocialAdapterStandIn<ZorvanYandexProtocol> {
 public:
  ZorvanYandex() : SocialAdapterStandIn("ZorvanYandex") {}
  bool isEnabledSendPost() override { return false; }
};

}  // namespace zorvan
