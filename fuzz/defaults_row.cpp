// Any bytes as a user-defaults row's stored value, as the loader reads it at launch.
#include <cstddef>
#include <cstdint>

#include "platform/defaults/StoredValue.h"
#include "platform/defaults/UserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan;
  auto value = platform::decodeStoredValue(data, size);
  if (value) {
    // What is let through can be stored again, and reads back as it was stored (compared encoded:
    // a NaN is no equal of itself).
    if (!platform::hasStoredForm(*value)) __builtin_trap();
    const auto again = Value::to_cbor(*value);
    auto reread = platform::decodeStoredValue(again.data(), again.size());
    if (!reread || Value::to_cbor(*reread) != again) __builtin_trap();
  }
  return 0;
}
