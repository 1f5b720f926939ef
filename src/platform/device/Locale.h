#pragma once

#include <optional>
#include <string>

namespace zorvan::platform {

// The current locale's identifier (for example "ru_RU"), from the process environment
// (LC_ALL, LC_MESSAGES, LANG) unless a test or the game set one.
std::string currentLocaleIdentifier();
// Its language code in lower case ("ru"), or none for the neutral locale ("C", "POSIX", empty).
std::optional<std::string> currentLanguageCode();
// Replaces the environment's answer (an empty optional restores it).
void setLocaleOverride(std::optional<std::string> identifier);

}  // namespace zorvan::platform
