// Any bytes as a property list (XML or binary); what reads is written back both ways and read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/application/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::platform;
  auto value = parsePropertyList(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  for (auto format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
    if (auto bytes = serializePropertyList(*value, format)) (void)parsePropertyList(*bytes);
  }
  return 0;
}
