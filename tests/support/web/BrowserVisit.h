#pragma once

#include <optional>
#include <string>

#include "platform/http/HttpClient.h"

namespace zorvan::testing {

// What a browser gets when it opens the address: one GET, a redirect not followed (its target is
// the "Location" header). None when no answer came within a generous bound.
std::optional<platform::HttpResponse> visitPage(platform::HttpClient& client, const std::string& address);

// The first header of that name (any case), or none.
std::optional<std::string> headerOf(const platform::HttpResponse& response, const std::string& name);

}  // namespace zorvan::testing
