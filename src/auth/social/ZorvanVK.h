#pragma once

#include "auth/social/SocialAdapterStandIn.h"
#include "auth/social/ZorvanVKProtocol.h"

namespace zorvan {

// Stand-in until the VK adapter is built.
class ZorvanVK : public SocialAdapterStandIn<ZorvanVKProtocol> {
 public:
  ZorvanVK() : SocialAdapterStandIn("ZorvanVK") {}
};

}  // namespace zorvan
