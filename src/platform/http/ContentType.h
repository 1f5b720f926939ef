#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::platform {

// "Text/HTML; charset=utf-8" gives "text/html"; an empty or blank header gives none.
std::optional<std::string> mimeTypeOf(std::string_view contentTypeHeader);

// Whether the MIME type matches one of the accepted "type/subtype" entries (type and subtype compared
// without case). An entry without a subtype matches nothing.
bool isAcceptableMimeType(const std::optional<std::string>& mimeType, const std::vector<std::string>& accepted);

}  // namespace zorvan::platform
