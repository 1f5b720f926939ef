/*
 * Finds the receipt file through the default payment queue and reads it afresh on each call, with
 * a limit of 4 MiB; without a default queue there is none.
 */
#include "platform/store/AppStoreReceipt.h"

#include "platform/files/FileSystem.h"
#include "platform/store/PaymentQueue.h"

namespace zorvan::platform::store {

namespace {
constexpr std::size_t kMaxReceiptBytes = 4 << 20;
}

std::optional<std::string> appStoreReceiptPath() {
  auto queue = PaymentQueue::defaultQueue();
  if (!queue) return std::nullopt;
  return queue->receiptPath();
}

std::optional<std::string> readAppStoreReceipt() {
  auto path = appStoreReceiptPath();
  if (!path) return std::nullopt;
  return readRegularFile(*path, kMaxReceiptBytes);
}

}  // namespace zorvan::platform::store
