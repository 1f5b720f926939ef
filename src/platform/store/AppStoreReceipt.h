#pragma once

#include <optional>
#include <string>

namespace zorvan::platform::store {

// Where the running application's store receipt is kept (the default queue's receipt file).
std::optional<std::string> appStoreReceiptPath();
// The receipt's bytes as the file holds them at this moment; none when there is none or it cannot be read.
std::optional<std::string> readAppStoreReceipt();

}  // namespace zorvan::platform::store
