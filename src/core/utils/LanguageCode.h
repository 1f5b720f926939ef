#pragma once

#include <string>

namespace zorvan {

// "ru" for a Russian, Belarusian ("by") or Ukrainian ("ua") locale code, "en" for any other
// and when the locale has none.
std::string languageCode();

}  // namespace zorvan
