#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorvan::platform {

using TemplateArgument = std::variant<std::string, std::int64_t>;

// Fills a localised template, as the platform's string formatting does for the sequences the
// library's texts use, without ever handing the (translated, so outside) text to printf:
// - "%@" takes the next argument as text, "%1$@" the first;
// - "%d" and "%ld" take the next argument as an integer, "%2$d" and "%2$ld" the second;
// - "%%" is "%".
// A sequence whose argument is missing or of the other kind, and any other sequence, stays as it
// is written.
std::string formatTemplate(std::string_view format, const std::vector<TemplateArgument>& arguments);

}  // namespace zorvan::platform
