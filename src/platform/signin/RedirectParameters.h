#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvan::platform {

// The address part of a URL text: everything before its first "#" or "?".
std::string_view addressPart(std::string_view url);

// The name=value pairs of a redirect: its fragment when it has one, else its query. Pieces
// without exactly one "=", or that do not percent-decode, are skipped; a later name wins.
// At most 64 pairs of a redirect of at most 8 KiB are read.
std::map<std::string, std::string> redirectParameters(std::string_view url);

// "name=value&..." with both sides percent-encoded (only unreserved characters stay).
std::string formQuery(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace zorvan::platform
