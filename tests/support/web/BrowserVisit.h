#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/HttpClient.h"

namespace zorvan::testing {

// What a browser gets when it opens the address: one GET, a redirect not followed (its target is
// the "Location" header). None when no answer came within a generous bound.
std::optional<platform::HttpResponse> visitPage(platform::HttpClient& client, const std::string& address);

// One POST of a form-encoded body, as a browser submits a form; the redirect is not followed.
std::optional<platform::HttpResponse> submitForm(platform::HttpClient& client, const std::string& address,
                                                 const std::string& body);

// A page that submits its own form as soon as it loads (a provider's form_post answer): where the
// form posts and its fields, unescaped, in page order.
struct SelfSubmittingForm {
  std::string action;
  std::vector<std::pair<std::string, std::string>> fields;
};
std::optional<SelfSubmittingForm> selfSubmittingForm(const std::string& page);

// The first header of that name (any case), or none.
std::optional<std::string> headerOf(const platform::HttpResponse& response, const std::string& name);

}  // namespace zorvan::testing
