#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <zorvan/Value.h>

namespace zorvan::platform {

// The most bytes one stored value may take on disk; a larger one is neither written nor read.
inline constexpr std::size_t kMaxStoredValueBytes = 16 * 1024 * 1024;

// A value read back from disk (CBOR, as the store writes it). Its bytes are walked without
// recursion first: more than kMaxStoredValueBytes, items nested deeper than user defaults store
// (hasStoredForm()), lengths running past the end, indefinite lengths, tags or bytes after the
// value refuse it before anything is built. Answers none for a refused or unreadable value.
std::optional<Value> decodeStoredValue(const std::uint8_t* bytes, std::size_t size);

}  // namespace zorvan::platform
