/*
 * Declares a distinct type that adds nothing to the social adapter interface.
 */
#pragma once

#include "auth/social/ZorvanSocialAdapterProtocol.h"

namespace zorvan {

class ZorvanVKProtocol : public ZorvanSocialAdapterProtocol {};

}  // namespace zorvan
