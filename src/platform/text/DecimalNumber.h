#pragma once

#include <optional>
#include <string_view>

namespace zorvan::platform {

// Reads a whole text as a finite decimal number, surrounding blanks aside: in its plain form
// ("4", "-4.5", "+1e3") or as the current locale writes it ("4,5" in Russian). Grouping
// separators are not accepted, so "1,5" in English is no number rather than fifteen.
std::optional<double> parseDecimalNumber(std::string_view text);

}  // namespace zorvan::platform
