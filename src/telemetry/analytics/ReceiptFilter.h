#pragma once

#include <zorvan/Value.h>

namespace zorvan {

// The store receipt travels as "purchase_token"; only the publisher's monitoring service may
// receive it. The outside sinks get the event's values without it.
inline constexpr const char* kReceiptKey = "purchase_token";

Value withoutReceipt(const Value& properties);

}  // namespace zorvan
