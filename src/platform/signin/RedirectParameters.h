#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvan::platform {

// The address part of a URL text: everything before its first "#" or "?".
std::string_view addressPart(std::string_view url);

// Which parts of a redirect carry its name=value pairs.
enum class RedirectPart {
  // The query, then the fragment (a name in both: the fragment's value). A fragment of "_=_",
  // which some providers append to redirects that carry none, counts as empty.
  queryAndFragment,
  // The fragment when the URL has one, else the query.
  fragmentElseQuery,
};

// The name=value pairs of a redirect. Pieces without exactly one "=", that do not percent-decode,
// or whose name or value decodes to a control byte (below 0x20, or 0x7F) are skipped; a later
// name wins. At most 64 pairs of a redirect of at most 8 KiB are read; a longer redirect gives none.
std::map<std::string, std::string> redirectParameters(std::string_view url,
                                                      RedirectPart part = RedirectPart::queryAndFragment);

// "name=value&..." with both sides percent-encoded (only unreserved characters stay).
std::string formQuery(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace zorvan::platform
