#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvan::platform {

// Removes from both ends every code point that is not a letter, a mark or a number of any
// script. Ill-formed UTF-8 counts as neither and is removed at the ends too.
std::string trimNonAlphanumerics(std::string_view text);

// The number of user-perceived characters (grapheme clusters); an ill-formed byte counts as one.
std::size_t characterCount(std::string_view text);

}  // namespace zorvan::platform
