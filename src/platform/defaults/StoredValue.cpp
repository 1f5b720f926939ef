#include "platform/defaults/StoredValue.h"

#include <vector>

#include "platform/defaults/UserDefaults.h"

namespace zorvan::platform {

namespace {

// Whether the bytes are one well-formed CBOR item of the kinds the store writes, its items no
// deeper than kMaxStoredDepth. Each item takes at least one byte, so a count larger than what is
// left is refused at once and the walk is linear in the size.
bool withinBounds(const std::uint8_t* bytes, std::size_t size) {
  std::vector<std::uint64_t> open;  // items still to come in each open array or map
  std::size_t at = 0;
  for (;;) {
    if (at >= size) return false;
    const std::uint8_t initial = bytes[at++];
    const int major = initial >> 5;
    const int info = initial & 0x1f;
    if (major == 6 || info >= 28) return false;  // tags, reserved, indefinite lengths and breaks
    std::uint64_t argument = info;
    if (info >= 24) {
      const std::size_t width = std::size_t{1} << (info - 24);
      if (size - at < width) return false;
      argument = 0;
      for (std::size_t i = 0; i < width; ++i) argument = (argument << 8) | bytes[at++];
    }
    const std::size_t left = size - at;
    std::uint64_t items = 0;
    if (major == 2 || major == 3) {
      if (argument > left) return false;
      at += static_cast<std::size_t>(argument);
    } else if (major == 4) {
      if (argument > left) return false;
      items = argument;
    } else if (major == 5) {
      if (argument > left / 2) return false;
      items = argument * 2;
    }
    if (items > 0) {
      if (open.size() + 1 > static_cast<std::size_t>(kMaxStoredDepth)) return false;
      open.push_back(items);
      continue;
    }
    // One item done: close every container it completes.
    while (!open.empty() && --open.back() == 0) open.pop_back();
    if (open.empty()) return at == size;
  }
}

}  // namespace

std::optional<Value> decodeStoredValue(const std::uint8_t* bytes, std::size_t size) {
  if (!bytes || size == 0 || size > kMaxStoredValueBytes || !withinBounds(bytes, size)) return std::nullopt;
  Value value = Value::from_cbor(bytes, bytes + size, true, false);
  if (!hasStoredForm(value)) return std::nullopt;
  return value;
}

}  // namespace zorvan::platform
