/*
 * Converts between property lists and Value trees with libplist. Reading runs propertyListProblem
 * over the raw bytes first, lets libplist build its node tree, and then copies that tree with
 * toValue; writing builds nodes with fromValue and lets libplist encode them. Both directions
 * recurse with a depth limit and give up as a whole when one element cannot be converted. Dates
 * travel as tagged binary values, which propertyListDate and propertyListDateSeconds pack and
 * unpack.
 */
#include "platform/application/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <memory>

#include "platform/application/PropertyListGuard.h"
#include "platform/files/FileSystem.h"
#include "platform/json/BoundedJson.h"

namespace zorvan::platform {

namespace {

constexpr std::size_t kMaxFileBytes = 8 * 1024 * 1024;
// Property-list dates count from 2001-01-01.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

// plist_free releases a node with its children, so owning the root is enough to own the tree.
struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// On false, out may hold a partly built value; the caller has to discard it.
bool toValue(plist_t node, Value& out, int depth) {
  if (depth > kMaxNestingDepth) return false;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      out = b != 0;
      return true;
    }
    case PLIST_UINT:
    case PLIST_UID: {
      std::uint64_t u = 0;
      if (plist_get_node_type(node) == PLIST_UINT) {
        plist_get_uint_val(node, &u);
      } else {
        plist_get_uid_val(node, &u);
      }
      // Negative integers come back in two's complement.
      out = static_cast<std::int64_t>(u);
      return true;
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      out = d;
      return true;
    }
    case PLIST_STRING: {
      // Read with its length: a NUL inside is a malformed text, not the end of a shorter one.
      std::uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      if (!text) return false;
      if (std::memchr(text, '\0', length)) return false;
      out = std::string(text, length);
      return true;
    }
    case PLIST_DATA: {
      char* data = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &data, &length);
      // Without a buffer the range is empty, whatever length was reported.
      Value::binary_t::container_type bytes(data, data + (data ? length : 0));
      // libplist hands out a copy of the data, which the caller has to free.
      std::free(data);
      out = Value::binary(std::move(bytes));
      return true;
    }
    case PLIST_DATE: {
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // The stored time is relative to 2001: 0 seconds and 500000 microseconds become 978307200.5
      // since 1970.
      out = propertyListDate(kSecondsFrom1970To2001 + sec + usec / 1e6);
      return true;
    }
    case PLIST_ARRAY: {
      out = Value::array();
      const std::uint32_t count = plist_array_get_size(node);
      for (std::uint32_t i = 0; i < count; ++i) {
        Value item;
        if (!toValue(plist_array_get_item(node, i), item, depth + 1)) return false;
        out.push_back(std::move(item));
      }
      return true;
    }
    case PLIST_DICT: {
      out = Value::object();
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      bool ok = true;
      for (;;) {
        // Keys have no length-read in libplist; propertyListProblem refused any key holding a NUL,
        // so the one it copies is whole.
        char* key = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, it, &key, &child);
        // A null child marks the end of the iteration.
        if (!child) {
          std::free(key);
          break;
        }
        Value item;
        ok = key && toValue(child, item, depth + 1);
        // Should a key come up twice, the later value replaces the earlier one.
        if (ok) out[std::string(key)] = std::move(item);
        std::free(key);
        // Leaving by break rather than by return lets the iterator be freed below on failure too.
        if (!ok) break;
      }
      std::free(it);
      return ok;
    }
    default:
      return false;
  }
}

// Returns a node the caller owns, or null when the value or something inside it has no
// property-list form or lies too deep.
plist_t fromValue(const Value& value, int depth) {
  if (depth > kMaxNestingDepth) return nullptr;
  switch (value.type()) {
    case Value::value_t::boolean:
      return plist_new_bool(value.get<bool>() ? 1 : 0);
    case Value::value_t::number_integer:
      return plist_new_uint(static_cast<std::uint64_t>(value.get<std::int64_t>()));
    case Value::value_t::number_unsigned:
      return plist_new_uint(value.get<std::uint64_t>());
    case Value::value_t::number_float:
      return plist_new_real(value.get<double>());
    case Value::value_t::string:
      return plist_new_string(value.get_ref<const std::string&>().c_str());
    case Value::value_t::binary: {
      // Dates are binary values themselves, so this test has to come before the plain data case.
      if (auto seconds = propertyListDateSeconds(value)) {
        const double since2001 = *seconds - kSecondsFrom1970To2001;
        // Rounding down keeps the microseconds from being negative: -0.25 seconds becomes -1 whole
        // second and 750000 microseconds.
        const double whole = std::floor(since2001);
        // The format keeps whole seconds in 32 bits: a date beyond them cannot be written.
        if (!std::isfinite(whole) || whole < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
            whole > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
          return nullptr;
        }
        return plist_new_date(static_cast<std::int32_t>(whole), static_cast<std::int32_t>((since2001 - whole) * 1e6));
      }
      const auto& bytes = value.get_binary();
      return plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    case Value::value_t::array: {
      PlistPtr array(plist_new_array());
      for (const auto& item : value) {
        plist_t child = fromValue(item, depth + 1);
        // The partly filled array, with the children already added, is freed by its owner on this
        // return.
        if (!child) return nullptr;
        // The array takes ownership of the child, so it must not be freed separately.
        plist_array_append_item(static_cast<plist_t>(array.get()), child);
      }
      return static_cast<plist_t>(array.release());
    }
    case Value::value_t::object: {
      PlistPtr dict(plist_new_dict());
      for (const auto& [key, item] : value.items()) {
        plist_t child = fromValue(item, depth + 1);
        if (!child) return nullptr;
        plist_dict_set_item(static_cast<plist_t>(dict.get()), key.c_str(), child);
      }
      return static_cast<plist_t>(dict.release());
    }
    default:
      return nullptr;
  }
}

}  // namespace

Value propertyListDate(double secondsSince1970) {
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof secondsSince1970);
  std::memcpy(&bits, &secondsSince1970, sizeof bits);
  Value::binary_t::container_type bytes(8);
  // Fills from the last byte backwards, lowest bits first, which gives big-endian order on any
  // machine: 1.0 is stored as 3f f0 followed by six zero bytes.
  for (int i = 7; i >= 0; --i, bits >>= 8) bytes[i] = static_cast<std::uint8_t>(bits & 0xff);
  return Value::binary(std::move(bytes), kPropertyListDateSubtype);
}

std::optional<double> propertyListDateSeconds(const Value& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& binary = value.get_binary();
  // The subtype and the size of 8 are both required, so ordinary data of eight bytes is not taken
  // for a date.
  if (!binary.has_subtype() || binary.subtype() != kPropertyListDateSubtype || binary.size() != 8) return std::nullopt;
  std::uint64_t bits = 0;
  for (auto byte : binary) bits = (bits << 8) | byte;
  double seconds = 0;
  std::memcpy(&seconds, &bits, sizeof seconds);
  return seconds;
}

std::optional<Value> parsePropertyList(std::string_view bytes, std::string* error) {
  // libplist takes the length as 32 bits, so a longer input is refused before the cast below could
  // shorten it.
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    if (error) *error = "not a property list";
    return std::nullopt;
  }
  // This has to run before libplist sees the bytes: its parser and the recursion in toValue work
  // on input already checked for depth and cycles.
  if (auto problem = propertyListProblem(bytes)) {
    if (error) *error = "refused: " + *problem;
    return std::nullopt;
  }
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  // Takes ownership at once, so the tree is freed on success and on failure; root stays null when
  // parsing fails.
  PlistPtr owner(root);
  Value value;
  if (!root || !toValue(root, value, 0)) {
    if (error) *error = "not a readable property list";
    return std::nullopt;
  }
  return value;
}

std::optional<Value> readPropertyListFile(const std::string& path, std::string* error) {
  std::string problem;
  auto bytes = readRegularFile(path, kMaxFileBytes, &problem);
  if (!bytes) {
    // An empty problem means that the file is absent, as opposed to unreadable.
    if (error) *error = problem.empty() ? path + " does not exist" : problem;
    return std::nullopt;
  }
  auto value = parsePropertyList(*bytes, error);
  // Completes the sentence parsePropertyList began, for example "/game/Info.plist is not a
  // property list".
  if (!value && error) *error = path + " is " + *error;
  return value;
}

std::optional<std::string> serializePropertyList(const Value& value, PropertyListFormat format) {
  PlistPtr root(fromValue(value, 0));
  if (!root) return std::nullopt;
  char* out = nullptr;
  std::uint32_t length = 0;
  const bool xml = format == PropertyListFormat::xml;
  if (xml) {
    plist_to_xml(static_cast<plist_t>(root.get()), &out, &length);
  } else {
    plist_to_bin(static_cast<plist_t>(root.get()), &out, &length);
  }
  if (!out) return std::nullopt;
  // Built with its length because the binary format contains zero bytes, and copied before
  // libplist's buffer is released.
  std::string bytes(out, length);
  if (xml) {
    // Each encoder's buffer goes back through the free function that belongs to it.
    plist_to_xml_free(out);
  } else {
    plist_to_bin_free(out);
  }
  return bytes;
}

}  // namespace zorvan::platform
