/*
 * Works on a copy, so the caller's properties keep their receipt for other uses.
 */
#include "telemetry/analytics/ReceiptFilter.h"

namespace zorvan {

Value withoutReceipt(const Value& properties) {
  if (!properties.is_object() || !properties.contains(kReceiptKey)) return properties;
  Value copy = properties;
  copy.erase(kReceiptKey);
  return copy;
}

}  // namespace zorvan
